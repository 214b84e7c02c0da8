/*
 * Runs test bodies in forked child processes under a time limit, and provides small file helpers.
 * RunInChild forks, turns off core dumps in the child, runs the body and exits with status 0. The
 * parent polls through WaitBounded, which kills and reaps the child once the limit passes, and
 * DescribeEnd turns the result into text. TempFolder makes a unique directory under TMPDIR, or
 * /tmp, and deletes it with its contents on destruction.
 */
#include "tests/handler/child_process.h"

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace bp::test {

void NoCoreFiles() {
  struct rlimit none = {0, 0};
  // Both the soft and hard limits are set to zero, so a crash writes no core file.
  setrlimit(RLIMIT_CORE, &none);
}

ChildEnd WaitBounded(pid_t pid, std::chrono::seconds bound) {
  ChildEnd end;
  end.pid = pid;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the loop polls every 2 ms instead of blocking.
    pid_t r = waitpid(pid, &status, WNOHANG);
    end.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (r == pid) {
      end.finished = true;
      end.status = status;
      return end;
    }
    // On a waitpid error or past the limit, the child is killed and reaped so it is not left as a
    // zombie. In that case finished stays false.
    if (r < 0 || end.elapsed > bound) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ChildEnd RunInChild(const std::function<void()>& body, std::chrono::seconds bound) {
  pid_t pid = fork();
  if (pid == 0) {
    NoCoreFiles();
    body();
    // _exit skips the atexit handlers and stream flushing the child inherited from the parent.
    _exit(0);
  }
  return WaitBounded(pid, bound);
}

std::string DescribeEnd(const ChildEnd& end) {
  if (!end.finished) return "still running at the bound";
  // sigabbrev_np gives the name without its prefix, so SEGV becomes "SIGSEGV".
  if (WIFSIGNALED(end.status)) return std::string("killed by SIG") + sigabbrev_np(WTERMSIG(end.status));
  return "exited with " + std::to_string(WEXITSTATUS(end.status));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

bool OverwriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/bugpost-handler-XXXXXX";
  // mkdtemp fills in the X's in place. On failure the path stays empty and the destructor removes
  // nothing.
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace bp::test
