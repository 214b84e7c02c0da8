// Registers of the crashing thread as the kernel saved them for the signal.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "handler/dump/snapshot.h"

namespace bp::dump {

// Reads the ucontext_t at `address` in `pid` and overwrites the registers it
// holds in `thread` (those it lacks, such as the TLS base, stay as ptrace
// gave them). `faultAddress` receives the address the CPU recorded, or 0.
bool ReadSignalContext(pid_t pid, std::uint64_t address, ThreadSnapshot& thread,
                       std::uint64_t& faultAddress);

// The stack pointer and instruction pointer of a register set.
std::uint64_t StackPointer(const GeneralRegisters& regs);
std::uint64_t InstructionPointer(const GeneralRegisters& regs);

// Bytes below the stack pointer the ABI lets a leaf function use.
constexpr std::uint64_t kRedZone =
#if defined(__x86_64__)
    128;
#else
    0;
#endif

}  // namespace bp::dump
