// Freezing a crashed process with ptrace and copying what a minidump needs.
#include <dirent.h>
#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "handler/dump/modules.h"
#include "handler/dump/proc_files.h"
#include "handler/dump/signal_context.h"
#include "handler/dump/snapshot.h"
#include "handler/dump/stack_memory.h"

namespace bp::dump {

namespace {

// Threads that do not stop within this long of being interrupted are left
// out, not waited for.
constexpr long kStopTimeoutMs = 2000;

std::vector<pid_t> ListThreads(pid_t pid) {
  std::vector<pid_t> tids;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* dir = ::opendir(path);
  if (!dir) return tids;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long tid = std::strtol(e->d_name, &end, 10);
    if (end != e->d_name && *end == '\0' && tid > 0) tids.push_back(static_cast<pid_t>(tid));
  }
  ::closedir(dir);
  std::sort(tids.begin(), tids.end());
  return tids;
}

long NowMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits, bounded, until `tid` reports a stop. A signal that stopped it instead
// of our interrupt is kept so that detaching hands it back.
bool WaitForStop(pid_t tid, long deadline, int& pendingSignal) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(tid, &status, __WALL | WNOHANG);
    if (r == tid) {
      if (!WIFSTOPPED(status)) return false;  // it exited
      const int sig = WSTOPSIG(status);
      const bool eventStop = (status >> 16) == PTRACE_EVENT_STOP;
      if (!eventStop && sig != SIGTRAP && sig != SIGSTOP) pendingSignal = sig;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    if (NowMs() > deadline) return false;
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

bool ReadRegisters(pid_t tid, ThreadSnapshot& t) {
  iovec gp{&t.regs, sizeof t.regs};
  if (::ptrace(PTRACE_GETREGSET, tid, reinterpret_cast<void*>(NT_PRSTATUS), &gp) != 0) return false;
  iovec fp{&t.fpregs, sizeof t.fpregs};
  // Without FP state the general registers still unwind a stack.
  (void)::ptrace(PTRACE_GETREGSET, tid, reinterpret_cast<void*>(NT_PRFPREG), &fp);
  return true;
}

void CopyStack(pid_t pid, const std::vector<Mapping>& maps, bool envKnown, std::uint64_t envStart,
               std::uint64_t envEnd, ThreadSnapshot& t) {
  std::uint64_t start = 0, end = 0;
  if (!StackRange(maps, StackPointer(t.regs), start, end)) return;
  // Without the environment's bounds the process stack is left out entirely.
  if (!envKnown && FindMapping(maps, start)->path == "[stack]") return;
  t.stack.start = start;
  t.stack.bytes.resize(end - start);
  t.stack.bytes.resize(ReadRemote(pid, start, t.stack.bytes.data(), t.stack.bytes.size()));
  if (envKnown) ScrubEnvironment(t.stack, envStart, envEnd);
}

}  // namespace

bool CaptureProcess(const CrashRequest& request, ProcessSnapshot& out, std::string& why) {
  out = ProcessSnapshot{};
  out.pid = request.pid;
  out.crashTid = request.crashTid;
  out.signal = request.signal;

  // Threads may start while we attach; list again until no new one appears.
  // Each round interrupts all its new threads before waiting for any, so
  // that they stop in parallel.
  std::set<pid_t> seen;
  for (int round = 0; round < 32; ++round) {
    std::vector<pid_t> seized;
    for (pid_t tid : ListThreads(request.pid)) {
      if (!seen.insert(tid).second) continue;
      if (::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
        if (errno == ESRCH) continue;  // already gone
        why = std::string("cannot attach to thread ") + std::to_string(tid) + ": " + std::strerror(errno);
        for (pid_t t : seized) (void)::ptrace(PTRACE_DETACH, t, nullptr, nullptr);
        ReleaseProcess(out);
        return false;
      }
      if (::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0) {
        (void)::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        continue;
      }
      seized.push_back(tid);
    }
    if (seized.empty()) break;
    const long deadline = NowMs() + kStopTimeoutMs;
    for (pid_t tid : seized) {
      int sig = 0;
      if (!WaitForStop(tid, deadline, sig)) {
        (void)::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        continue;
      }
      out.attached.push_back(tid);
      out.pendingSignals.push_back(sig);
    }
  }
  if (out.attached.empty()) {
    why = "no thread of process " + std::to_string(request.pid) + " could be stopped";
    return false;
  }

  if (!ReadProcFile(request.pid, "maps", out.maps)) {
    why = "cannot read /proc/" + std::to_string(request.pid) + "/maps";
    ReleaseProcess(out);
    return false;
  }
  (void)ReadProcFile(request.pid, "status", out.status);
  (void)ReadProcFile(request.pid, "cmdline", out.cmdline);
  std::string auxv, stat;
  if (ReadProcFile(request.pid, "auxv", auxv)) out.auxv.assign(auxv.begin(), auxv.end());
  std::uint64_t envStart = 0, envEnd = 0, argStart = 0, argEnd = 0;
  const bool statRead = ReadProcFile(request.pid, "stat", stat);
  const bool envKnown = statRead && EnvironmentBounds(stat, envStart, envEnd);
  // A process that retitled itself over its arguments makes the kernel read
  // on into the environment; keep the argument area only.
  if (statRead && ArgumentBounds(stat, argStart, argEnd) && out.cmdline.size() > argEnd - argStart) {
    out.cmdline.resize(argEnd - argStart);
  }

  const std::vector<Mapping> maps = ParseMaps(out.maps);
  for (pid_t tid : out.attached) {
    ThreadSnapshot t;
    t.tid = tid;
    if (!ReadRegisters(tid, t)) continue;
    if (tid == request.crashTid && request.contextAddress != 0) {
      std::uint64_t cpuFault = 0;
      if (ReadSignalContext(request.pid, request.contextAddress, t, cpuFault)) out.faultAddress = cpuFault;
    }
    CopyStack(request.pid, maps, envKnown, envStart, envEnd, t);
    if (tid == request.crashTid) {
      out.threads.insert(out.threads.begin(), std::move(t));
    } else {
      out.threads.push_back(std::move(t));
    }
  }
  if (request.siginfoAddress != 0) {
    siginfo_t info;
    if (ReadRemote(request.pid, request.siginfoAddress, &info, sizeof info) == sizeof info) {
      out.signalCode = info.si_code;
      const int s = info.si_signo;
      if (s == SIGSEGV || s == SIGBUS || s == SIGFPE || s == SIGILL || s == SIGTRAP) {
        out.faultAddress = reinterpret_cast<std::uintptr_t>(info.si_addr);
      }
    }
  }
  out.modules = CollectModules(request.pid, maps);
  return true;
}

bool CaptureProcess(pid_t pid, pid_t crashTid, int signal, std::uint64_t contextAddress,
                    ProcessSnapshot& out, std::string& why) {
  CrashRequest request;
  request.pid = pid;
  request.crashTid = crashTid;
  request.signal = signal;
  request.contextAddress = contextAddress;
  return CaptureProcess(request, out, why);
}

void ReleaseProcess(ProcessSnapshot& snapshot) {
  for (std::size_t i = 0; i < snapshot.attached.size(); ++i) {
    const int sig = i < snapshot.pendingSignals.size() ? snapshot.pendingSignals[i] : 0;
    (void)::ptrace(PTRACE_DETACH, snapshot.attached[i], nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
  }
  snapshot.attached.clear();
  snapshot.pendingSignals.clear();
}

}  // namespace bp::dump
