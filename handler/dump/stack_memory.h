// Which bytes of a thread's stack go into the dump.
#pragma once

#include <cstdint>
#include <vector>

#include "handler/dump/proc_files.h"
#include "handler/dump/snapshot.h"

namespace bp::dump {

constexpr std::uint64_t kMaxStackBytes = 256 * 1024;

// The range to copy for a thread whose stack pointer is `sp`: from below the
// red zone upward, at most kMaxStackBytes, inside one readable mapping. A
// stack pointer that overflowed into a guard page or the gap below the stack
// takes the stack mapping just above it. False when there is none.
bool StackRange(const std::vector<Mapping>& maps, std::uint64_t sp, std::uint64_t& start, std::uint64_t& end);

// Zeroes every byte of `region` that lies in [envStart, envEnd): the initial
// environment sits at the top of the main thread's stack, and it holds secrets.
void ScrubEnvironment(MemoryRegion& region, std::uint64_t envStart, std::uint64_t envEnd);

}  // namespace bp::dump
