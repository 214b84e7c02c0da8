// A thread's registers in the minidump's context layout for this CPU.
#pragma once

#include <cstdint>
#include <vector>

#include "handler/dump/snapshot.h"

namespace bp::dump {

std::vector<std::uint8_t> EncodeContext(const ThreadSnapshot& thread);

// The minidump's processor architecture number for this CPU.
std::uint16_t ContextArchitecture();

}  // namespace bp::dump
