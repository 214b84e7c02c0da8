/*
 * Launches a test target as a child process, waits for one status line from it, and owns the child
 * until the object dies. Start forks and execs the target with stdout on a pipe and a one-variable
 * environment, then parses a READY line carrying a thread id and two addresses. The destructor
 * kills and reaps the child and closes the pipe.
 */
#include "tests/handler/dump/target_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bp::dump::test {

TargetProcess::~TargetProcess() {
  // Any child that was started, including one whose Start later failed, is killed and reaped here,
  // so none outlives the test.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (out_ >= 0) ::close(out_);
}

bool TargetProcess::Start(const std::string& path, int workers, const std::string& envMarker,
                          std::string& why) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec; dup2 clears that flag on the stdout copy only.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why = "pipe failed";
    return false;
  }
  const std::string count = std::to_string(workers);
  pid_ = ::fork();
  if (pid_ < 0) {
    why = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    // The marker comes first, where a retitled command line runs on into.
    const std::string variable = "BUGPOST_DUMP_TEST_SECRET=" + envMarker;
    char* const env[] = {const_cast<char*>(variable.c_str()), nullptr};
    ::execle(path.c_str(), path.c_str(), count.c_str(), static_cast<char*>(nullptr), env);
    ::_exit(127);
  }
  ::close(fds[1]);
  out_ = fds[0];
  std::string line;
  while (line.find('\n') == std::string::npos) {
    pollfd p{out_, POLLIN, 0};
    // Each wait is bounded to 10 s, so output that trickles in can take longer in total.
    if (::poll(&p, 1, 10000) <= 0) {
      why = "the target did not report within 10 s";
      return false;
    }
    char chunk[128];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      why = "the target ended before reporting";
      return false;
    }
    line.append(chunk, static_cast<std::size_t>(n));
  }
  unsigned long long tid = 0, context = 0, info = 0;
  if (std::sscanf(line.c_str(), "READY %llu %llu %llu", &tid, &context, &info) != 3) {
    why = "unexpected report: " + line;
    return false;
  }
  crashTid_ = static_cast<pid_t>(tid);
  context_ = context;
  siginfo_ = info;
  return true;
}

std::string RunCommand(const std::string& command, int* exitStatus) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  // pclose yields a wait status, not a plain exit code; if popen fails, exitStatus is left as it
  // was.
  const int status = ::pclose(p);
  if (exitStatus) *exitStatus = status;
  return out;
}

}  // namespace bp::dump::test
