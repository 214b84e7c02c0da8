/* Installing: copy the options, build the helper's argument vector, give the installing thread an
 * alternate signal stack and take over the crash signals. All allocation happens here, none later. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "handler/lib/bugpost_handler.h"
#include "handler/lib/crash_state.h"

#ifndef BUGPOST_DUMP_PATH
#define BUGPOST_DUMP_PATH "/usr/local/libexec/bugpost/bugpost-dump"
#endif

struct bp_crash_state bp_state;

const int bp_crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
const int bp_crash_signal_count = (int)(sizeof bp_crash_signals / sizeof bp_crash_signals[0]);

static int copy_text(char* out, size_t size, const char* text) {
  size_t length = strlen(text);
  if (length >= size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(out, text, length + 1);
  return 0;
}

/* mkdir -p, new folders readable by the user alone. Existing folders keep their mode: the product
 * may have pointed us at a shared one. */
static int make_folders(const char* path) {
  char partial[BP_TEXT_MAX];
  if (copy_text(partial, sizeof partial, path) != 0) return -1;
  for (char* p = partial + 1;; ++p) {
    if (*p == '/' || *p == '\0') {
      char saved = *p;
      *p = '\0';
      if (mkdir(partial, 0700) != 0 && errno != EEXIST) return -1;
      *p = saved;
      if (saved == '\0') break;
    }
  }
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

/* A stack overflow leaves no room to run a handler on the thread's own stack. */
static int ensure_alternate_stack(void) {
  stack_t current;
  if (sigaltstack(NULL, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return 0;
  long minimum = sysconf(_SC_SIGSTKSZ);
  size_t size = 64 * 1024;
  if (minimum > 0 && (size_t)minimum * 4 > size) size = (size_t)minimum * 4;
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  size = (size + page - 1) / page * page;
  /* One guard page below, so that an overflow of the handler itself faults instead of corrupting. */
  char* base = mmap(NULL, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return -1;
  mprotect(base, page, PROT_NONE);
  stack_t fresh = {.ss_sp = base + page, .ss_flags = 0, .ss_size = size};
  if (sigaltstack(&fresh, NULL) != 0) {
    munmap(base, size + page);
    return -1;
  }
  return 0;
}

static void build_argv(void) {
  char** a = bp_state.argv;
  int n = 0;
  a[n++] = bp_state.helper;
  a[n++] = "--pid";         a[n++] = bp_state.pid;
  a[n++] = "--tid";         a[n++] = bp_state.tid;
  a[n++] = "--signal";      a[n++] = bp_state.signal;
  a[n++] = "--context";     a[n++] = bp_state.context;
  a[n++] = "--siginfo";     a[n++] = bp_state.siginfo;
  /* Also by value: a helper that may not read our memory still reports them. */
  a[n++] = "--code";        a[n++] = bp_state.code;
  a[n++] = "--address";     a[n++] = bp_state.address;
  a[n++] = "--go-fd";       a[n++] = bp_state.go_fd;
  a[n++] = "--reports-dir"; a[n++] = bp_state.reports_dir;
  a[n++] = "--sender";      a[n++] = bp_state.sender;
  a[n++] = "--product";     a[n++] = bp_state.product;
  a[n++] = "--version";     a[n++] = bp_state.version;
  a[n] = NULL;
}

int bugpost_handler_install(const bugpost_handler_options* options) {
  if (options == NULL || options->reports_dir == NULL || options->sender == NULL ||
      options->reports_dir[0] == '\0' || options->sender[0] == '\0') {
    errno = EINVAL;
    return -1;
  }
  const char* helper = getenv("BUGPOST_DUMP");
  if (helper == NULL || helper[0] == '\0') helper = BUGPOST_DUMP_PATH;
  if (copy_text(bp_state.helper, sizeof bp_state.helper, helper) != 0 ||
      copy_text(bp_state.reports_dir, sizeof bp_state.reports_dir, options->reports_dir) != 0 ||
      copy_text(bp_state.sender, sizeof bp_state.sender, options->sender) != 0 ||
      copy_text(bp_state.product, sizeof bp_state.product, options->product ? options->product : "") != 0 ||
      copy_text(bp_state.version, sizeof bp_state.version, options->version ? options->version : "") != 0)
    return -1;
  if (make_folders(bp_state.reports_dir) != 0) return -1;
  build_argv();
  if (ensure_alternate_stack() != 0) return -1;

  struct sigaction ours;
  memset(&ours, 0, sizeof ours);
  ours.sa_sigaction = bp_on_crash;
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  /* A second crash signal in the capturing thread must not interrupt the capture. */
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < bp_crash_signal_count; ++i) sigaddset(&ours.sa_mask, bp_crash_signals[i]);
  for (int i = 0; i < bp_crash_signal_count; ++i) {
    int sig = bp_crash_signals[i];
    struct sigaction before;
    if (sigaction(sig, &ours, &before) != 0) return -1;
    /* Installing twice must not make us our own predecessor. */
    if (!((before.sa_flags & SA_SIGINFO) && before.sa_sigaction == bp_on_crash)) bp_state.previous[sig] = before;
  }
  return 0;
}
