// The dump helper's command line, as the crash handler builds it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace bp::helper {

struct HelperArguments {
  pid_t pid = 0;
  pid_t tid = 0;
  int signal = 0;
  int code = 0;
  std::uint64_t address = 0;   // the fault address, as the handler read it from siginfo
  std::uint64_t context = 0;   // address of the handler's ucontext_t in the crashed process
  std::uint64_t siginfo = 0;   // address of its siginfo_t
  int goFd = -1;               // the handler writes one byte here once we may attach
  std::string reportsDir;
  std::string sender;
  std::string product;
  std::string version;
};

// False with a reason for an unknown option, a missing value, a malformed number or a missing
// required option (pid, tid, signal, reports dir).
bool ParseArguments(int argc, const char* const* argv, HelperArguments& out, std::string& why);

}  // namespace bp::helper
