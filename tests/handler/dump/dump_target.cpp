// A process to capture: a few threads parked in a known function, and a main
// thread that faults at a known address in a known function. Its SIGSEGV
// handler reports the thread id and the addresses of the signal context and
// siginfo on stdout, then waits to be captured.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> g_parked{0};

void PutNumber(char*& p, unsigned long long v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
}

void OnSegv(int, siginfo_t* info, void* context) {
  char line[96];
  char* p = line;
  std::memcpy(p, "READY ", 6);
  p += 6;
  PutNumber(p, static_cast<unsigned long long>(syscall(SYS_gettid)));
  *p++ = ' ';
  PutNumber(p, reinterpret_cast<unsigned long long>(context));
  *p++ = ' ';
  PutNumber(p, reinterpret_cast<unsigned long long>(info));
  *p++ = '\n';
  (void)!write(STDOUT_FILENO, line, static_cast<std::size_t>(p - line));
  for (;;) pause();
}

}  // namespace

extern "C" __attribute__((noinline)) void* DumpTargetParkedWorker(void*) {
  g_parked.fetch_add(1);
  for (;;) pause();
  return nullptr;
}

extern "C" __attribute__((noinline)) void DumpTargetCrashSite(int depth) {
  if (depth > 0) {
    DumpTargetCrashSite(depth - 1);
    asm volatile("" ::: "memory");  // keeps the recursion a real call
    return;
  }
  *reinterpret_cast<volatile int*>(std::strtoull("0x42", nullptr, 16)) = 1;
}

int main(int argc, char** argv) {
  const int workers = argc > 1 ? std::atoi(argv[1]) : 3;
  // Retitle as setproctitle does, over every NUL of the argument area: the
  // kernel's cmdline then runs on into the first environment string.
  char* const end = argv[argc - 1] + std::strlen(argv[argc - 1]);
  for (char* c = argv[0]; c <= end; ++c) {
    if (*c == '\0') *c = ' ';
  }
  struct sigaction sa {};
  sa.sa_sigaction = OnSegv;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &sa, nullptr);
  for (int i = 0; i < workers; ++i) {
    pthread_t t;
    if (pthread_create(&t, nullptr, DumpTargetParkedWorker, nullptr) != 0) return 2;
  }
  while (g_parked.load() < workers) usleep(1000);
  DumpTargetCrashSite(2);
  return 1;
}
