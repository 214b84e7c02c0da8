// The text report a person reads: what crashed, where, and every thread's backtrace.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "handler/helper/backtrace.h"

namespace bp::helper {

struct TextReportInput {
  std::string product;
  std::string version;
  std::time_t when = 0;
  std::string kernel;        // uname: sysname release version machine
  std::string distribution;  // PRETTY_NAME of os-release
  pid_t pid = 0;
  pid_t crashTid = 0;
  int signal = 0;
  int code = 0;
  std::uint64_t faultAddress = 0;
  std::uint64_t crashPc = 0;  // from the signal context; 0 when unknown
  std::vector<ThreadBacktrace> threads;
  std::vector<ModuleEntry> modules;
  std::vector<std::string> notes;  // what could not be collected, and why
};

std::string ComposeTextReport(const TextReportInput& input);

// "SIGSEGV"; "signal 77" for one without a name.
std::string SignalName(int signal);
// "SEGV_MAPERR (address not mapped)" and the like; "si_code N" when unknown.
std::string SignalCodeName(int signal, int code);

std::string KernelDescription();
// From the os-release text (the file's content); "unknown" without a PRETTY_NAME.
std::string DistributionFromOsRelease(const std::string& osRelease);
std::string DistributionName();

}  // namespace bp::helper
