#include "handler/dump/signal_context.h"

#include <signal.h>
#include <ucontext.h>

#include <cstring>

#include "handler/dump/proc_files.h"

namespace bp::dump {

#if defined(__x86_64__)

std::uint64_t StackPointer(const GeneralRegisters& regs) { return regs.rsp; }
std::uint64_t InstructionPointer(const GeneralRegisters& regs) { return regs.rip; }

bool ReadSignalContext(pid_t pid, std::uint64_t address, ThreadSnapshot& thread,
                       std::uint64_t& faultAddress) {
  ucontext_t uc;
  if (ReadRemote(pid, address, &uc, sizeof uc) != sizeof uc) return false;
  const greg_t* g = uc.uc_mcontext.gregs;
  user_regs_struct& r = thread.regs;
  r.r8 = g[REG_R8];
  r.r9 = g[REG_R9];
  r.r10 = g[REG_R10];
  r.r11 = g[REG_R11];
  r.r12 = g[REG_R12];
  r.r13 = g[REG_R13];
  r.r14 = g[REG_R14];
  r.r15 = g[REG_R15];
  r.rdi = g[REG_RDI];
  r.rsi = g[REG_RSI];
  r.rbp = g[REG_RBP];
  r.rbx = g[REG_RBX];
  r.rdx = g[REG_RDX];
  r.rax = g[REG_RAX];
  r.rcx = g[REG_RCX];
  r.rsp = g[REG_RSP];
  r.rip = g[REG_RIP];
  r.eflags = g[REG_EFL];
  // cs, gs and fs share one slot, 16 bits each from the bottom.
  const auto csgsfs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  r.cs = csgsfs & 0xffff;
  r.gs = (csgsfs >> 16) & 0xffff;
  r.fs = (csgsfs >> 32) & 0xffff;
  r.orig_rax = ~0ULL;
  faultAddress = static_cast<std::uint64_t>(g[REG_CR2]);
  // The FXSAVE image lives elsewhere in the signal frame.
  if (uc.uc_mcontext.fpregs != nullptr) {
    static_assert(sizeof(struct _libc_fpstate) == sizeof(user_fpregs_struct));
    user_fpregs_struct fp;
    if (ReadRemote(pid, reinterpret_cast<std::uintptr_t>(uc.uc_mcontext.fpregs), &fp, sizeof fp) ==
        sizeof fp) {
      thread.fpregs = fp;
    }
  }
  thread.fromSignalContext = true;
  return true;
}

#elif defined(__aarch64__)

std::uint64_t StackPointer(const GeneralRegisters& regs) { return regs.sp; }
std::uint64_t InstructionPointer(const GeneralRegisters& regs) { return regs.pc; }

bool ReadSignalContext(pid_t pid, std::uint64_t address, ThreadSnapshot& thread,
                       std::uint64_t& faultAddress) {
  ucontext_t uc;
  if (ReadRemote(pid, address, &uc, sizeof uc) != sizeof uc) return false;
  const mcontext_t& mc = uc.uc_mcontext;
  for (int i = 0; i < 31; ++i) thread.regs.regs[i] = mc.regs[i];
  thread.regs.sp = mc.sp;
  thread.regs.pc = mc.pc;
  thread.regs.pstate = mc.pstate;
  faultAddress = mc.fault_address;
  // The reserved area holds tagged records; FP/SIMD is the one we keep.
  constexpr std::uint32_t kFpsimdMagic = 0x46508001;
  const auto* area = reinterpret_cast<const std::uint8_t*>(mc.__reserved);
  std::size_t at = 0;
  while (at + 8 <= sizeof mc.__reserved) {
    std::uint32_t magic, size;
    std::memcpy(&magic, area + at, 4);
    std::memcpy(&size, area + at + 4, 4);
    if (magic == 0 || size < 8 || at + size > sizeof mc.__reserved) break;
    if (magic == kFpsimdMagic && size >= 16 + sizeof(__uint128_t) * 32) {
      std::memcpy(&thread.fpregs.fpsr, area + at + 8, 4);
      std::memcpy(&thread.fpregs.fpcr, area + at + 12, 4);
      std::memcpy(thread.fpregs.vregs, area + at + 16, sizeof thread.fpregs.vregs);
    }
    at += size;
  }
  thread.fromSignalContext = true;
  return true;
}

#endif

}  // namespace bp::dump
