/* The signal handler. Everything here is async-signal-safe: raw system calls, no allocation, no
 * locks, no stdio. It must work while another thread holds the malloc lock, on a tiny alternate
 * stack, and in a process whose state is already corrupt. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "handler/lib/crash_state.h"
#include "handler/lib/safe_format.h"

#ifndef PR_SET_PTRACER
#define PR_SET_PTRACER 0x59616d61
#endif
#ifndef PR_SET_PTRACER_ANY
#define PR_SET_PTRACER_ANY ((unsigned long)-1)
#endif

extern char** environ;

/* The helper's whole run, attach to exit, must fit in this bound. */
#define BP_HELPER_BOUND_NS (10LL * 1000 * 1000 * 1000)
/* A thread that crashes while another one is capturing waits at most this long. */
#define BP_BYSTANDER_BOUND_NS (15LL * 1000 * 1000 * 1000)

/* 0 until a crash starts; then the thread id of the thread capturing it. */
static pid_t crash_tid;

static pid_t current_tid(void) { return (pid_t)syscall(SYS_gettid); }
static pid_t current_pid(void) { return (pid_t)syscall(SYS_getpid); }

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleep_ms(long ms) {
  struct timespec t = {0, ms * 1000000L};
  nanosleep(&t, NULL);
}

/* A fork that runs no atfork handlers and takes no library locks: glibc's fork() would, and another
 * thread may hold them forever. The child only execs. */
static pid_t raw_fork(void) {
  return (pid_t)syscall(SYS_clone, (unsigned long)SIGCHLD, 0UL, 0UL, 0UL, 0UL);
}

static void exec_helper(int go_fd) {
  sigset_t none;
  sigemptyset(&none);
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, NULL, _NSIG / 8);
  /* The read end was opened close-on-exec; the helper needs it. */
  syscall(SYS_fcntl, go_fd, F_SETFD, 0);
  syscall(SYS_execve, bp_state.helper, bp_state.argv, environ);
  syscall(SYS_exit_group, 127);
}

/* Wait for the helper to exit, at most the bound; kill it past that. */
static void wait_for_helper(pid_t helper) {
  long long deadline = now_ns() + BP_HELPER_BOUND_NS;
  for (;;) {
    int status;
    pid_t r = (pid_t)syscall(SYS_wait4, helper, &status, WNOHANG | __WALL, NULL);
    if (r == helper) return;
    /* ECHILD: the product ignores SIGCHLD and the kernel already reaped the helper. */
    if (r < 0 && errno != EINTR) return;
    if (now_ns() >= deadline) {
      syscall(SYS_kill, helper, SIGKILL);
      syscall(SYS_wait4, helper, &status, __WALL, NULL);
      return;
    }
    sleep_ms(2);
  }
}

static void capture(int sig, siginfo_t* info, void* context, pid_t tid) {
  bp_format_decimal(bp_state.pid, sizeof bp_state.pid, current_pid());
  bp_format_decimal(bp_state.tid, sizeof bp_state.tid, tid);
  bp_format_decimal(bp_state.signal, sizeof bp_state.signal, sig);
  bp_format_hex(bp_state.context, sizeof bp_state.context, (uint64_t)(uintptr_t)context);
  bp_format_hex(bp_state.siginfo, sizeof bp_state.siginfo, (uint64_t)(uintptr_t)info);
  bp_format_decimal(bp_state.code, sizeof bp_state.code, info ? info->si_code : 0);
  bp_format_hex(bp_state.address, sizeof bp_state.address, info ? (uint64_t)(uintptr_t)info->si_addr : 0);

  /* The helper waits for a byte on this socket: it may attach only after we allowed it to. A socket,
   * not a pipe, so that a helper gone early costs an error, not a SIGPIPE that kills us first. */
  int go[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) return;
  bp_format_decimal(bp_state.go_fd, sizeof bp_state.go_fd, go[0]);

  pid_t helper = raw_fork();
  if (helper == 0) exec_helper(go[0]);
  syscall(SYS_close, go[0]);
  if (helper < 0) {
    syscall(SYS_close, go[1]);
    return;
  }
  /* Under Yama's ptrace_scope 1 only a named tracer may attach; refused under 2 and 3, where the
   * helper still writes a text report from its arguments. */
  if (prctl(PR_SET_PTRACER, (unsigned long)helper, 0, 0, 0) != 0)
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  char go_byte = 'g';
  send(go[1], &go_byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  syscall(SYS_close, go[1]);
  wait_for_helper(helper);
  prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
}

static int is_default_or_ignored(const struct sigaction* action) {
  if (action->sa_flags & SA_SIGINFO) return action->sa_sigaction == NULL;
  return action->sa_handler == SIG_DFL || action->sa_handler == SIG_IGN;
}

/* Hand the signal on: to the product's own earlier handler if it had one, else to the default
 * action, so the process dies of this signal as it would have without us. */
static void pass_on(int sig, const siginfo_t* info, pid_t tid) {
  struct sigaction next;
  if (sig > 0 && sig < BP_SIGNAL_LIMIT && !is_default_or_ignored(&bp_state.previous[sig])) {
    next = bp_state.previous[sig];
  } else {
    next.sa_handler = SIG_DFL;
    sigemptyset(&next.sa_mask);
    next.sa_flags = 0;
  }
  sigaction(sig, &next, NULL);
  /* A fault from the CPU recurs when the handler returns and meets the new action with its
   * original siginfo. A sent signal (abort, raise, kill) and a breakpoint trap do not: send again.
   * It stays pending until the handler returns. */
  if (info == NULL || info->si_code <= 0 || sig == SIGABRT || sig == SIGTRAP)
    syscall(SYS_tgkill, current_pid(), tid, sig);
}

void bp_on_crash(int sig, siginfo_t* info, void* context) {
  int saved_errno = errno;
  pid_t tid = current_tid();
  pid_t expected = 0;
  if (__atomic_compare_exchange_n(&crash_tid, &expected, tid, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    capture(sig, info, context, tid);
  } else if (expected != tid) {
    /* Another thread is capturing and will end the process; stay out of its way, bounded. */
    long long deadline = now_ns() + BP_BYSTANDER_BOUND_NS;
    while (now_ns() < deadline) sleep_ms(50);
  }
  /* expected == tid: a second crash while capturing, or in a chained handler: no recursion. */
  pass_on(sig, info, tid);
  errno = saved_errno;
}
