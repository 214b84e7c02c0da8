/*
 * Launches a program by double fork. The first child starts a new session, forks the grandchild
 * that execs, then exits at once so the caller can reap it quickly. A close-on-exec pipe tells the
 * caller whether exec worked: a successful exec closes the write end and the read sees EOF, while
 * a failure writes errno into the pipe. The grandchild gets /dev/null for its standard streams and
 * an empty signal mask.
 */
#include "handler/helper/detached_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bp::helper {
namespace {

[[noreturn]] void RunGrandchild(const char* program, char* const* argv, int reportFd) {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  // Keep only the standard streams and the exec-failure pipe (close-on-exec).
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != reportFd) close(fd);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask survives exec, so anything blocked here would stay blocked in the started
  // program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(program, argv);
  int error = errno;
  (void)!write(reportFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& why) {
  std::vector<std::string> owned;
  owned.push_back(program);
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv is built before fork, so the child only needs pointers into strings that already exist.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    // The second fork leaves a process that is not a session leader and whose parent is gone, so
    // it never gets a controlling terminal and init reaps it.
    pid_t grandchild = fork();
    if (grandchild == 0) RunGrandchild(program.c_str(), argv.data(), report[1]);
    _exit(grandchild < 0 ? 1 : 0);
  }
  // The parent must close its own write end, or the read below would never see EOF.
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    // Blocks until the grandchild's exec closes the last write end (n is 0) or it writes a full
    // errno value.
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "cannot start " + program + ": fork failed";
    return false;
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    why = "cannot start " + program + ": " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace bp::helper
