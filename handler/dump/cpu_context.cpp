/*
 * Turns a thread's captured registers into the packed minidump context record for the CPU this is
 * built for; only one of the two branches compiles. Each encoder zeroes the whole record, marks it
 * full, copies the general registers one field at a time and the floating-point state as a block,
 * then returns the record's raw bytes. ContextArchitecture gives the architecture number that
 * matches the record, so the two must come from the same branch.
 */
#include "handler/dump/cpu_context.h"

#include <cstring>

#include "handler/dump/minidump_format.h"

namespace bp::dump {

namespace {

// Copies the object's bytes as they sit in memory, which matches the file layout only because the
// context structs are packed.
template <typename T>
std::vector<std::uint8_t> Bytes(const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  return {p, p + sizeof value};
}

}  // namespace

#if defined(__x86_64__)

std::uint16_t ContextArchitecture() { return md::kArchAmd64; }

std::vector<std::uint8_t> EncodeContext(const ThreadSnapshot& t) {
  md::ContextAmd64 c;
  // Fields left unset (homes, debug registers, the vector area, branch records) must be written as
  // zero, not as stack garbage.
  std::memset(&c, 0, sizeof c);
  const user_regs_struct& r = t.regs;
  c.contextFlags = md::kAmd64Full;
  c.mxcsr = t.fpregs.mxcsr;
  // The kernel keeps segment selectors in 64-bit words; the context holds 16 bits, so only the low
  // half is kept.
  c.cs = static_cast<std::uint16_t>(r.cs);
  c.ds = static_cast<std::uint16_t>(r.ds);
  c.es = static_cast<std::uint16_t>(r.es);
  c.fs = static_cast<std::uint16_t>(r.fs);
  c.gs = static_cast<std::uint16_t>(r.gs);
  c.ss = static_cast<std::uint16_t>(r.ss);
  c.eflags = static_cast<std::uint32_t>(r.eflags);
  c.rax = r.rax;
  c.rcx = r.rcx;
  c.rdx = r.rdx;
  c.rbx = r.rbx;
  c.rsp = r.rsp;
  c.rbp = r.rbp;
  c.rsi = r.rsi;
  c.rdi = r.rdi;
  c.r8 = r.r8;
  c.r9 = r.r9;
  c.r10 = r.r10;
  c.r11 = r.r11;
  c.r12 = r.r12;
  c.r13 = r.r13;
  c.r14 = r.r14;
  c.r15 = r.r15;
  c.rip = r.rip;
  // The 512-byte FXSAVE image has the kernel's FP layout, so a byte copy suffices; a size change
  // fails the build.
  static_assert(sizeof(user_fpregs_struct) == sizeof c.fxsave);
  std::memcpy(c.fxsave, &t.fpregs, sizeof c.fxsave);
  return Bytes(c);
}

#elif defined(__aarch64__)

std::uint16_t ContextArchitecture() { return md::kArchArm64; }

std::vector<std::uint8_t> EncodeContext(const ThreadSnapshot& t) {
  md::ContextArm64 c;
  std::memset(&c, 0, sizeof c);
  c.contextFlags = md::kArm64Full;
  c.cpsr = static_cast<std::uint32_t>(t.regs.pstate);
  for (int i = 0; i < 31; ++i) c.x[i] = t.regs.regs[i];
  c.sp = t.regs.sp;
  c.pc = t.regs.pc;
  // The 32 vector registers of 16 bytes each fill the 512-byte area exactly.
  static_assert(sizeof t.fpregs.vregs == sizeof c.v);
  std::memcpy(c.v, t.fpregs.vregs, sizeof c.v);
  c.fpcr = t.fpregs.fpcr;
  c.fpsr = t.fpregs.fpsr;
  return Bytes(c);
}

#endif

}  // namespace bp::dump
