#include "handler/dump/stack_memory.h"

#include <algorithm>

#include "handler/dump/signal_context.h"

namespace bp::dump {

namespace {

// How far below its stack an overflowed stack pointer may have gone.
constexpr std::uint64_t kOverflowReach = 64 * 1024;

}  // namespace

bool StackRange(const std::vector<Mapping>& maps, std::uint64_t sp, std::uint64_t& start, std::uint64_t& end) {
  const Mapping* m = FindMapping(maps, sp);
  if (!m || !m->readable) {
    m = nullptr;
    for (const Mapping& above : maps) {
      if (above.start > sp && above.start - sp <= kOverflowReach && above.readable) {
        m = &above;
        break;
      }
    }
    if (!m) return false;
  }
  const std::uint64_t low = sp >= kRedZone ? sp - kRedZone : 0;
  start = std::max(m->start, low);
  end = std::min(m->end, start + kMaxStackBytes);
  return start < end;
}

void ScrubEnvironment(MemoryRegion& region, std::uint64_t envStart, std::uint64_t envEnd) {
  const std::uint64_t end = region.start + region.bytes.size();
  const std::uint64_t lo = std::max(region.start, envStart);
  const std::uint64_t hi = std::min(end, envEnd);
  if (lo < hi) {
    std::fill(region.bytes.begin() + static_cast<std::ptrdiff_t>(lo - region.start),
              region.bytes.begin() + static_cast<std::ptrdiff_t>(hi - region.start), 0);
  }
}

}  // namespace bp::dump
