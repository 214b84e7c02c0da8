// Backtraces of a process whose threads this process holds stopped under ptrace, unwound and
// symbolised with elfutils. Call from the thread that attached them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bp::helper {

struct Frame {
  std::uint64_t pc = 0;
  bool activation = false;  // pc is exact (innermost or a signal frame), not a return address
  std::string function;     // empty when no symbol covers pc
  std::uint64_t offset = 0; // pc minus the function's start
  std::string module;       // path of the mapped file
  std::string file;         // source file, when debug information has it
  int line = 0;
};

struct ThreadBacktrace {
  pid_t tid = 0;
  std::vector<Frame> frames;
  std::string error;  // why the unwind stopped early, if it did
};

struct ModuleEntry {
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string buildId;  // lower-case hex; empty when the file has none
};

struct ProcessBacktrace {
  std::vector<ThreadBacktrace> threads;
  std::vector<ModuleEntry> modules;
};

bool UnwindStoppedProcess(pid_t pid, ProcessBacktrace& out, std::string& why);

// The crashing thread's stack starts inside the crash handler; its first frame that matters is the
// one at the pc the signal interrupted. Returns that frame's index, or 0 when no frame has it.
size_t FirstCrashFrame(const std::vector<Frame>& frames, std::uint64_t crashPc);

// "fn+0x1c (/path/module) at file.c:42", with whatever parts are known.
std::string DescribeFrame(const Frame& frame);

}  // namespace bp::helper
