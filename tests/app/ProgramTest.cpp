// The real program's start-up: it shows its dialog for a complete report, and ends at once and
// silently for a missing report file or while another instance runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win32/windows.h"

// Declared so that posix_spawn hands the child this process's environment, including the variables
// RunProgram has just set or removed.
extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Returns an absolute folder under BUGPOST_ARTIFACTS (or the working folder when that variable is
// unset or empty), under program/name. It is emptied first, so each test starts without files from
// an earlier run.
fs::path Scratch(const std::string& name) {
  const char* root = std::getenv("BUGPOST_ARTIFACTS");
  fs::path dir = fs::absolute(fs::path(root && *root ? root : ".") / "program" / name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// status holds the raw waitpid value, to be read with WIFEXITED and WEXITSTATUS. It stays -1 when
// the spawn failed or when the program was killed at the limit.
struct Outcome {
  bool ended = false;  // ended by itself within the limit
  int status = -1;
  std::string output;
};

// Runs the program on `base` (headless, its lock and data folders under `dir`) for at most `limit`.
Outcome RunProgram(const fs::path& dir, const std::string& base, std::chrono::milliseconds limit,
                   bool headless = true) {
  // These changes are made to the test process itself and reach the child through environ. They
  // stay in force for any later test in the same process.
  if (headless) {
    setenv("BUGPOST_BACKEND", "headless", 1);
  } else {
    unsetenv("BUGPOST_BACKEND");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  std::string out = (dir / "stdout.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdout is opened onto the file and stderr is then duplicated onto it, so output holds both
  // streams together.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string exe = BUGPOST_EXE;
  char* argv[] = {exe.data(), const_cast<char*>("--unused"), const_cast<char*>(base.c_str()), nullptr};
  pid_t pid = -1;
  Outcome outcome;
  // When the spawn fails, the Outcome comes back with ended false and status -1.
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) return outcome;
  posix_spawn_file_actions_destroy(&actions);
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls without blocking every 10 ms until the deadline. A 1500 ms limit gives about 150 checks.
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      outcome.ended = true;
      outcome.status = status;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  // A program still running at the limit is killed and then reaped, so it does not stay behind as
  // a zombie.
  if (!outcome.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // The file is read only after the child has ended or been reaped, so everything it wrote is
  // there.
  std::ifstream in(out);
  outcome.output.assign(std::istreambuf_iterator<char>(in), {});
  return outcome;
}

// Writes one byte. The tests here vary only which of the files exist.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(Program, ShowsItsDialogForACompleteReport) {
  fs::path dir = Scratch("complete");
  Touch(dir / "crash.dmp");
  Touch(dir / "crash.txt");
  // Passing means the program was still running after 1.5 s, and RunProgram then kills it.
  Outcome o = RunProgram(dir, (dir / "crash").string(), 1500ms);
  EXPECT_FALSE(o.ended) << "the dialog waits for the user";
}

TEST(Program, EndsSilentlyWhenAReportFileIsMissing) {
  struct Case {
    const char* name;
    bool dump, text;
  } cases[] = {{"only-txt", false, true}, {"only-dmp", true, false}, {"none", false, false}};
  for (const Case& c : cases) {
    fs::path dir = Scratch(c.name);
    if (c.dump) Touch(dir / "crash.dmp");
    if (c.text) Touch(dir / "crash.txt");
    Outcome o = RunProgram(dir, (dir / "crash").string(), 5000ms);
    EXPECT_TRUE(o.ended) << c.name;
    // Accepts any exit code but fails if the program died from a signal.
    EXPECT_TRUE(WIFEXITED(o.status)) << c.name << ": no crash";
  }
}

TEST(Program, WithoutADisplaySaysSoAndEndsInsteadOfWaitingUnseen) {
  fs::path dir = Scratch("nodisplay");
  Touch(dir / "crash.dmp");
  Touch(dir / "crash.txt");
  // Without headless, no backend and no display variables reach the child, so it has no screen to
  // show the dialog on.
  Outcome o = RunProgram(dir, (dir / "crash").string(), 5000ms, /*headless=*/false);
  ASSERT_TRUE(o.ended);
  EXPECT_NE(o.output.find("bugpost-send"), std::string::npos) << o.output;
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << "status " << o.status;
}

TEST(Program, EndsAtOnceWhileAnotherInstanceRuns) {
  fs::path dir = Scratch("second");
  Touch(dir / "crash.dmp");
  Touch(dir / "crash.txt");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // XDG_RUNTIME_DIR is set first so that this mutex is made under the same runtime folder
  // RunProgram gives the child. The test creates the mutex already owned.
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, u"VorpinBugpost");
  ASSERT_NE(mutex, nullptr);
  // ERROR_ALREADY_EXISTS would mean this process does not hold the instance lock that the program
  // is expected to find.
  ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  Outcome o = RunProgram(dir, (dir / "crash").string(), 5000ms);
  EXPECT_TRUE(o.ended) << "a second instance does not show a dialog";
  EXPECT_TRUE(WIFEXITED(o.status));
  ::CloseHandle(mutex);
}

}  // namespace
