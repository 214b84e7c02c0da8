// The handler library inside a crashing process, with a stub in place of the dump helper that
// records how it was started.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <bugpost_handler.h>
#include "tests/handler/child_process.h"

namespace {

using bp::test::ChildEnd;
using bp::test::DescribeEnd;
using bp::test::ReadWholeFile;
using bp::test::RunInChild;
using bp::test::TempFolder;

// Write end of a pipe that ProductHandler marks with one byte per call; -1 when no handler should
// mark.
int gMarkerFd = -1;

// A product's own handler, installed before ours: leaves a mark, then lets the signal kill.
void ProductHandler(int sig, siginfo_t* info, void*) {
  char mark = 'P';
  (void)!write(gMarkerFd, &mark, 1);
  // Restores the default action; a sent signal (si_code <= 0) is raised again, while for a real
  // fault, returning re-runs the faulting instruction, which now kills.
  signal(sig, SIG_DFL);
  if (info->si_code <= 0) raise(sig);
}

// Chained handler that itself crashes with another signal.
void CrashingProductHandler(int, siginfo_t*, void*) { abort(); }

// Real faults on purpose: the sanitizers must not turn them into reports of their own.
__attribute__((noinline, no_sanitize("undefined", "thread"))) void NullWrite() {
  // The volatile pointer keeps the null store from being removed or folded away.
  volatile int* volatile p = nullptr;
  *p = 1;
}
volatile int gQuotient;
__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero() {
  // Both operands opaque: 1 / x alone compiles to a comparison, no division.
  volatile int zero = 0, one = 1;
  gQuotient = one / zero;
}

enum class How { Raise, Fault };
struct Case {
  const char* name;
  int signal;
  How how;
};

// If no branch matches, Crash returns and the child exits with 91.
void Crash(const Case& c) {
  if (c.how == How::Raise) {
    raise(c.signal);
  } else if (c.signal == SIGSEGV) {
    NullWrite();
  } else if (c.signal == SIGFPE) {
    DivideByZero();
  } else if (c.signal == SIGILL) {
    __builtin_trap();
  }
}

class HandlerInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    stubOut_ = folder_.Path() + "/stub.out";
    stub_ = folder_.Path() + "/stub-helper";
    // The stub appends each of its arguments on its own line, then END, once per start.
    bp::test::WriteExecutable(stub_, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$STUB_OUT\"\necho END >> \"$STUB_OUT\"\n");
    reports_ = folder_.Path() + "/reports/nested";
  }

  // Installs in the child, with `before` run first (a product's own set-up), then crashes as the
  // case says or as `crash` does.
  ChildEnd CrashChild(const Case& c, void (*previous)(int, siginfo_t*, void*), int markerFd,
                      void (*before)() = nullptr, void (*crash)() = nullptr) {
    return RunInChild(
        [&] {
          // Points BUGPOST_DUMP at the stub, and tells the stub where to write through STUB_OUT.
          setenv("BUGPOST_DUMP", stub_.c_str(), 1);
          setenv("STUB_OUT", stubOut_.c_str(), 1);
          gMarkerFd = markerFd;
          // A product without handlers of its own: a sanitizer's would otherwise come before ours.
          for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) signal(sig, SIG_DFL);
          if (previous != nullptr) {
            struct sigaction action {};
            action.sa_sigaction = previous;
            action.sa_flags = SA_SIGINFO;
            // The earlier handler is set for the crash signal only, before the install, so the
            // install finds it there.
            sigaction(c.signal, &action, nullptr);
          }
          if (before) before();
          bugpost_handler_options options{reports_.c_str(), "/opt/product/bugpost", "Demo Product", "2.5"};
          // Exit 90 means the install failed, and 91 (below) means the crash returned instead of
          // killing.
          if (bugpost_handler_install(&options) != 0) _exit(90);
          if (crash) crash();
          else Crash(c);
          _exit(91);
        },
        std::chrono::seconds(20));
  }

  // The stub's argument lines, one vector per start.
  std::vector<std::vector<std::string>> StubStarts() {
    // Begins with one open start; each END closes it and opens the next. For "a\nb\nEND\n" this
    // gives [[a,b],[]], and pop_back drops the trailing empty start. Lines after the last END are
    // dropped the same way, and an empty file gives no starts.
    std::vector<std::vector<std::string>> starts(1);
    std::string text = ReadWholeFile(stubOut_);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      if (line == "END") starts.emplace_back();
      else starts.back().push_back(line);
    }
    starts.pop_back();
    return starts;
  }

  static std::string Value(const std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == name) return args[i + 1];
    // The "<missing …>" text makes a failing comparison show which option was absent.
    return "<missing " + name + ">";
  }

  TempFolder folder_;
  std::string stub_, stubOut_, reports_;
};

// Six signals raised by the process itself and three real CPU faults.
const Case kCases[] = {
    {"raise SIGSEGV", SIGSEGV, How::Raise}, {"raise SIGBUS", SIGBUS, How::Raise},
    {"raise SIGFPE", SIGFPE, How::Raise},   {"raise SIGILL", SIGILL, How::Raise},
    {"raise SIGABRT", SIGABRT, How::Raise}, {"raise SIGTRAP", SIGTRAP, How::Raise},
    {"null write", SIGSEGV, How::Fault},    {"divide by zero", SIGFPE, How::Fault},
    {"trap instruction", SIGILL, How::Fault},
};

TEST_F(HandlerInstall, EachCrashStartsTheHelperOnceThenDiesOfItsOwnSignal) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    unlink(stubOut_.c_str());
    ChildEnd end = CrashChild(c, nullptr, -1);
    // The child must die of the same signal it crashed with, not exit.
    ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == c.signal) << DescribeEnd(end);
    auto starts = StubStarts();
    ASSERT_EQ(starts.size(), 1u);
    const auto& args = starts[0];
    EXPECT_EQ(Value(args, "--pid"), std::to_string(end.pid));
    // The crash happens on the main thread, so the thread id equals the pid.
    EXPECT_EQ(Value(args, "--tid"), std::to_string(end.pid));
    EXPECT_EQ(Value(args, "--signal"), std::to_string(c.signal));
    EXPECT_EQ(Value(args, "--reports-dir"), reports_);
    EXPECT_EQ(Value(args, "--sender"), "/opt/product/bugpost");
    EXPECT_EQ(Value(args, "--product"), "Demo Product");
    EXPECT_EQ(Value(args, "--version"), "2.5");
    EXPECT_EQ(Value(args, "--context").rfind("0x", 0), 0u);
    EXPECT_NE(Value(args, "--context"), "0x0");
    // A sent signal has si_code <= 0; a fault from the CPU a positive one, with its address.
    int code = std::atoi(Value(args, "--code").c_str());
    EXPECT_EQ(code > 0, c.how == How::Fault) << code;
    if (c.how == How::Fault && c.signal == SIGSEGV) {
      // The null write faults at address zero.
      EXPECT_EQ(Value(args, "--address"), "0x0");
    }
  }
}

TEST_F(HandlerInstall, ChainsToTheProductsEarlierHandler) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    unlink(stubOut_.c_str());
    // The child inherits the write end; once the parent closes its own copy, read returns the
    // marks buffered so far, or 0 if there were none.
    int marks[2];
    ASSERT_EQ(pipe(marks), 0);
    ChildEnd end = CrashChild(c, ProductHandler, marks[1]);
    close(marks[1]);
    char buffer[8];
    ssize_t n = read(marks[0], buffer, sizeof buffer);
    close(marks[0]);
    ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == c.signal) << DescribeEnd(end);
    // Exactly one byte means the earlier handler ran once, after the capture.
    EXPECT_EQ(n, 1) << "the earlier handler ran " << n << " times";
    EXPECT_EQ(StubStarts().size(), 1u);
  }
}

TEST_F(HandlerInstall, ACrashInAChainedHandlerDoesNotStartASecondCapture) {
  ChildEnd end = CrashChild({"null write", SIGSEGV, How::Fault}, CrashingProductHandler, -1);
  ASSERT_TRUE(end.finished && WIFSIGNALED(end.status)) << DescribeEnd(end);
  // The chained handler's abort, not the SIGSEGV, ends the child, and the capture count stays at
  // one.
  EXPECT_EQ(WTERMSIG(end.status), SIGABRT);
  EXPECT_EQ(StubStarts().size(), 1u);
}

pthread_barrier_t gBothReady;
void* CrashTogether(void*) {
  pthread_barrier_wait(&gBothReady);
  NullWrite();
  return nullptr;
}

// Two threads crash at once: the first captures, the second waits for it, one report in all.
void CrashInTwoThreads() {
  // A barrier of 2 holds both threads until each is ready, so their faults land at nearly the same
  // time.
  pthread_barrier_init(&gBothReady, nullptr, 2);
  pthread_t other;
  pthread_create(&other, nullptr, CrashTogether, nullptr);
  CrashTogether(nullptr);
}

TEST_F(HandlerInstall, TwoThreadsCrashingAtOnceGiveOneCapture) {
  ChildEnd end = CrashChild({"two threads", SIGSEGV, How::Fault}, nullptr, -1, nullptr, CrashInTwoThreads);
  ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGSEGV) << DescribeEnd(end);
  // Finishing in under 10 s shows the second crashing thread did not block the process's end.
  EXPECT_LT(end.elapsed.count(), 10000);
  ASSERT_EQ(StubStarts().size(), 1u);
}

// With SIGCHLD ignored, the kernel reaps exited children itself, so waiting on the helper cannot
// collect its status.
void IgnoreChildren() { signal(SIGCHLD, SIG_IGN); }

TEST_F(HandlerInstall, AProductThatIgnoresSigchldStillGetsItsCapture) {
  ChildEnd end = CrashChild({"null write", SIGSEGV, How::Fault}, nullptr, -1, IgnoreChildren);
  ASSERT_TRUE(end.finished && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGSEGV) << DescribeEnd(end);
  EXPECT_EQ(StubStarts().size(), 1u);
}

TEST_F(HandlerInstall, CreatesTheReportsFolderForTheUserAlone) {
  ChildEnd end = RunInChild(
      [&] {
        bugpost_handler_options options{reports_.c_str(), "/bin/true", "p", "1"};
        _exit(bugpost_handler_install(&options) == 0 ? 0 : 1);
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(end.finished && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << DescribeEnd(end);
  // Checks the intermediate folder as well as the nested one for mode 0700.
  for (std::string path : {folder_.Path() + "/reports", reports_}) {
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
}

TEST_F(HandlerInstall, RefusesUnusableOptions) {
  std::string file = folder_.Path() + "/a-file";
  bp::test::WriteExecutable(file, "");
  std::string under = file + "/reports";
  std::string tooLong(5000, 'x');
  struct Case {
    const char* name;
    const char* reports;
    const char* sender;
    int error;
  } cases[] = {
      {"no reports folder", nullptr, "/bin/true", EINVAL},
      {"empty reports folder", "", "/bin/true", EINVAL},
      {"no sender", "/tmp", nullptr, EINVAL},
      {"empty sender", "/tmp", "", EINVAL},
      {"reports folder under a file", under.c_str(), "/bin/true", ENOTDIR},
      {"sender path too long", "/tmp", tooLong.c_str(), ENAMETOOLONG},
  };
  // These calls run in the test process itself, and each is expected to return -1 with the listed
  // errno.
  for (const auto& c : cases) {
    bugpost_handler_options options{c.reports, c.sender, "p", "1"};
    errno = 0;
    EXPECT_EQ(bugpost_handler_install(&options), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  errno = 0;
  // Null options are refused with EINVAL.
  EXPECT_EQ(bugpost_handler_install(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
