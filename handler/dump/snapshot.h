// A crashed process frozen under ptrace, and the minidump made from it.
//
// All of this runs in bugpost-dump, never in the crashed process: it
// allocates freely and may block. Functions are not thread-safe; one caller
// owns a snapshot. Failures come back as false with a reason in `why`.
#pragma once

#include <sys/types.h>
#include <sys/user.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bp::dump {

#if defined(__x86_64__)
using GeneralRegisters = user_regs_struct;
using FloatRegisters = user_fpregs_struct;  // the FXSAVE image
#elif defined(__aarch64__)
using GeneralRegisters = user_regs_struct;   // x0..x30, sp, pc, pstate
using FloatRegisters = user_fpsimd_struct;   // v0..v31, fpsr, fpcr
#else
#error "the dump core knows x86-64 and aarch64 registers only"
#endif

// Bytes copied from the process at `start`.
struct MemoryRegion {
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes;
};

struct ThreadSnapshot {
  pid_t tid = 0;
  GeneralRegisters regs{};
  FloatRegisters fpregs{};
  // True when the registers come from the signal context (the crashing
  // thread), false when read with ptrace.
  bool fromSignalContext = false;
  // From the stack pointer minus the red zone, bounded in size and clipped to
  // the mapping that holds it; empty when it could not be read.
  MemoryRegion stack;
};

struct ModuleSnapshot {
  std::string path;
  std::uint64_t base = 0;  // lowest address of the file's mappings
  std::uint64_t size = 0;  // up to the end of its highest mapping
  std::vector<std::uint8_t> buildId;  // NT_GNU_BUILD_ID descriptor; may be empty
};

struct ProcessSnapshot {
  pid_t pid = 0;
  pid_t crashTid = 0;
  int signal = 0;
  int signalCode = 0;  // si_code
  std::uint64_t faultAddress = 0;
  std::vector<ThreadSnapshot> threads;  // the crashing thread first
  std::vector<ModuleSnapshot> modules;  // in address order
  // Raw text of /proc/PID/maps, status and cmdline (NUL-separated, never
  // past the argument area); auxv is binary. The environment is never read,
  // and its strings are zeroed wherever a copied stack covers them.
  std::string maps;
  std::string status;
  std::string cmdline;
  std::vector<std::uint8_t> auxv;
  // Threads attached and left stopped; ReleaseProcess detaches them and
  // hands back any signal that arrived while we stopped them.
  std::vector<pid_t> attached;
  std::vector<int> pendingSignals;
};

// What the crashing process tells bugpost-dump. `siginfoAddress` may be 0: then
// si_code is unknown (0) and the fault address comes from the signal context
// where the CPU records it.
struct CrashRequest {
  pid_t pid = 0;
  pid_t crashTid = 0;
  int signal = 0;
  std::uint64_t contextAddress = 0;  // the handler's ucontext_t
  std::uint64_t siginfoAddress = 0;  // the handler's siginfo_t
};

// Attaches every thread of `pid` (they stay stopped until ReleaseProcess) and
// copies registers, stacks, modules and the /proc texts into `out`, which it
// replaces. Blocks while the threads stop, at most about 2 s per round of
// newly seen threads. On failure, threads already attached are released.
bool CaptureProcess(const CrashRequest& request, ProcessSnapshot& out, std::string& why);
bool CaptureProcess(pid_t pid, pid_t crashTid, int signal, std::uint64_t contextAddress,
                    ProcessSnapshot& out, std::string& why);

// Detaches every attached thread; the process then runs on (and, after a
// crash, dies of its own signal). Safe to call twice.
void ReleaseProcess(ProcessSnapshot& snapshot);

// Writes the snapshot as a minidump at the current offset of `fd`.
bool WriteMinidump(const ProcessSnapshot& snapshot, int fd, std::string& why);

}  // namespace bp::dump
