// Running a piece of a test in a forked child that is expected to die, with a bound on its life.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace bp::test {

struct ChildEnd {
  bool finished = false;  // false: killed at the bound
  int status = 0;         // as waitpid reports it
  pid_t pid = 0;
  std::chrono::milliseconds elapsed{0};
};

// Crashes on purpose leave no core files behind (in the child that is about to crash).
void NoCoreFiles();

// `body` runs in a child without core files; the bound kills it if it has not ended by then.
ChildEnd RunInChild(const std::function<void()>& body, std::chrono::seconds bound);
ChildEnd WaitBounded(pid_t pid, std::chrono::seconds bound);

// "killed by SIGSEGV", "exited with 3", "still running at the bound"
std::string DescribeEnd(const ChildEnd& end);

std::string ReadWholeFile(const std::string& path);
void WriteExecutable(const std::string& path, const std::string& text);
// Writes over an existing file (a /proc/sys setting too) without touching its mode.
bool OverwriteFile(const std::string& path, const std::string& text);

// A fresh folder under the test's temporary folder, removed with its content on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace bp::test
