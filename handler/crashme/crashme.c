/* bugpost-crashme: a product that crashes on demand, in the ways a crash handler must survive. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <bugpost_handler.h>

static int worker_count = 4;
static int wait_for_line;
static int undumpable;

static void usage(void) {
  fprintf(stderr,
          "usage: bugpost-crashme --reports-dir DIR --sender PROGRAM [--product NAME] [--version V]\n"
          "                       [--threads N] [--wait] [--undumpable] KIND\n"
          "KIND: segv, abort, fpe, stack-overflow, thread, malloc-busy\n"
          "--wait: print \"ready PID\", wait for a line on standard input, print \"crash NS\" (the\n"
          "        wall clock in nanoseconds), then crash\n"
          "--undumpable: refuse tracing by other users, as hardened products do\n");
}

/* The moment just before the crash, for measurements taken from outside. */
static void announce_crash(void) {
  if (!wait_for_line) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  printf("crash %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fflush(stdout);
}

__attribute__((noinline)) void write_through_null(void) {
  announce_crash();
  volatile int* volatile target = NULL;
  *target = 42;
}

__attribute__((noinline)) void abort_on_purpose(void) {
  announce_crash();
  abort();
}

/* Opaque operands and a visible quotient, or the compiler drops the division (1 / x alone
 * becomes a comparison). */
volatile int quotient;
__attribute__((noinline)) void divide_by_zero(void) {
  announce_crash();
  volatile int zero = 0, one = 1;
  quotient = one / zero;
}

/* The frame is big and used after the call, so neither inlining nor a tail call removes it. The
 * limit is far beyond any stack and opaque to the compiler. */
static volatile int depth_limit = 1 << 30;
__attribute__((noinline)) int recurse_without_end(int depth) {
  volatile char frame[1024];
  frame[0] = (char)depth;
  if (depth == 0) announce_crash();
  if (depth >= depth_limit) return frame[0];
  return recurse_without_end(depth + 1) + frame[0];
}

/* Threads that stay alive, parked, for the whole run. */
static pthread_barrier_t started;
static void* park(void* unused) {
  (void)unused;
  pthread_barrier_wait(&started);
  for (;;) pause();
  return NULL;
}

__attribute__((noinline)) void crash_in_worker(void) {
  volatile int* volatile target = NULL;
  *target = 7;
}

static void* crashing_worker(void* unused) {
  (void)unused;
  pthread_barrier_wait(&started);
  announce_crash();
  crash_in_worker();
  return NULL;
}

static void* hammer_malloc(void* unused) {
  (void)unused;
  unsigned seed = (unsigned)(uintptr_t)&seed;
  for (;;) {
    void* blocks[16];
    for (int i = 0; i < 16; ++i) blocks[i] = malloc(16 + (rand_r(&seed) % 4096));
    for (int i = 0; i < 16; ++i) free(blocks[i]);
  }
  return NULL;
}

/* glibc's malloc_stats() prints to stderr while it holds each arena's lock. Pointed at a full pipe
 * nobody reads, it blocks in write() holding the main arena's lock, for good. */
static pid_t lock_holder_tid;
static void* hold_malloc_lock(void* arg) {
  lock_holder_tid = (pid_t)syscall(SYS_gettid);
  stderr = (FILE*)arg;
  malloc_stats();
  return NULL;
}

static FILE* full_pipe(void) {
  int fds[2];
  if (pipe(fds) != 0) return NULL;
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  char chunk[4096];
  memset(chunk, 'x', sizeof chunk);
  while (write(fds[1], chunk, sizeof chunk) > 0) {
  }
  while (write(fds[1], chunk, 1) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  FILE* f = fdopen(fds[1], "w");
  if (f) setvbuf(f, NULL, _IONBF, 0);
  return f;
}

/* Blocked in write(2): /proc says the thread sleeps in system call 1 on x86-64, 64 on aarch64.
 * Read with plain system calls: stdio would allocate, and this thread's malloc may be blocked. */
static int blocked_in_write(pid_t tid) {
  char path[64], text[64] = {0};
  snprintf(path, sizeof path, "/proc/self/task/%d/syscall", (int)tid);
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
#if defined(__aarch64__)
  return n > 3 && strncmp(text, "64 ", 3) == 0;
#else
  return n > 2 && strncmp(text, "1 ", 2) == 0;
#endif
}

__attribute__((noinline)) void crash_while_malloc_busy(void) {
  announce_crash();
  volatile int* volatile target = NULL;
  *target = 13;
}

static int start_threads(int count, void* (*body)(void*)) {
  for (int i = 0; i < count; ++i) {
    pthread_t t;
    if (pthread_create(&t, NULL, body, NULL) != 0) return -1;
    pthread_detach(t);
  }
  return 0;
}

static void wait_for_go(void) {
  if (!wait_for_line) return;
  printf("ready %d\n", (int)getpid());
  fflush(stdout);
  char line[16];
  if (!fgets(line, sizeof line, stdin)) {
    /* No go: crash anyway, the caller is gone. */
  }
}

int main(int argc, char** argv) {
  bugpost_handler_options options = {NULL, NULL, "bugpost-crashme", "1.0"};
  const char* kind = NULL;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(a, "--wait") == 0) wait_for_line = 1;
    else if (strcmp(a, "--undumpable") == 0) undumpable = 1;
    else if (value && strcmp(a, "--reports-dir") == 0) options.reports_dir = argv[++i];
    else if (value && strcmp(a, "--sender") == 0) options.sender = argv[++i];
    else if (value && strcmp(a, "--product") == 0) options.product = argv[++i];
    else if (value && strcmp(a, "--version") == 0) options.version = argv[++i];
    else if (value && strcmp(a, "--threads") == 0) worker_count = atoi(argv[++i]);
    else if (a[0] != '-' && kind == NULL) kind = a;
    else {
      usage();
      return 2;
    }
  }
  if (kind == NULL || worker_count < 2 || worker_count > 10000) {
    usage();
    return 2;
  }
  /* Buffers of our own: stdio would allocate them on first use, perhaps while malloc is locked. */
  static char out_buffer[256], in_buffer[256];
  setvbuf(stdout, out_buffer, _IOLBF, sizeof out_buffer);
  setvbuf(stdin, in_buffer, _IOLBF, sizeof in_buffer);
  if (bugpost_handler_install(&options) != 0) {
    perror("bugpost-crashme: bugpost_handler_install");
    return 1;
  }
  if (undumpable) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

  if (strcmp(kind, "segv") == 0) {
    wait_for_go();
    write_through_null();
  } else if (strcmp(kind, "abort") == 0) {
    wait_for_go();
    abort_on_purpose();
  } else if (strcmp(kind, "fpe") == 0) {
    wait_for_go();
    divide_by_zero();
  } else if (strcmp(kind, "stack-overflow") == 0) {
    wait_for_go();
    recurse_without_end(0);
  } else if (strcmp(kind, "thread") == 0) {
    /* All parked workers, one crashing worker and this thread meet before the crash. */
    pthread_barrier_init(&started, NULL, (unsigned)worker_count + 1);
    if (start_threads(worker_count - 1, park) != 0 || start_threads(1, crashing_worker) != 0) {
      fprintf(stderr, "bugpost-crashme: cannot start %d threads\n", worker_count);
      return 1;
    }
    wait_for_go();
    pthread_barrier_wait(&started);
    for (;;) pause();
  } else if (strcmp(kind, "malloc-busy") == 0) {
    FILE* sink = full_pipe();
    pthread_t holder;
    /* Every thread is started before the lock is taken: starting one allocates from the main arena. */
    if (sink == NULL || start_threads(worker_count, hammer_malloc) != 0 ||
        pthread_create(&holder, NULL, hold_malloc_lock, sink) != 0) {
      fprintf(stderr, "bugpost-crashme: cannot set up malloc-busy\n");
      return 1;
    }
    /* Crash only once the lock is surely held, so the run proves something every time. */
    for (int i = 0; i < 5000 && !(lock_holder_tid && blocked_in_write(lock_holder_tid)); ++i) usleep(1000);
    if (!blocked_in_write(lock_holder_tid)) {
      static const char message[] = "bugpost-crashme: the malloc lock holder did not block\n";
      (void)!write(2, message, sizeof message - 1);
      return 1;
    }
    wait_for_go();
    crash_while_malloc_busy();
  } else {
    usage();
    return 2;
  }
  return 0;
}
