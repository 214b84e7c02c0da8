// Starts the capture target and guarantees it is gone when the test ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace bp::dump::test {

class TargetProcess {
 public:
  TargetProcess() = default;
  ~TargetProcess();
  TargetProcess(const TargetProcess&) = delete;
  TargetProcess& operator=(const TargetProcess&) = delete;

  // Runs `path` with `workers` parked threads and `envMarker` in its
  // environment, and waits (bounded) until it has faulted and reported.
  bool Start(const std::string& path, int workers, const std::string& envMarker, std::string& why);

  pid_t pid() const { return pid_; }
  pid_t crashTid() const { return crashTid_; }
  std::uint64_t contextAddress() const { return context_; }
  std::uint64_t siginfoAddress() const { return siginfo_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  pid_t crashTid_ = 0;
  std::uint64_t context_ = 0;
  std::uint64_t siginfo_ = 0;
};

// Runs a command through the shell and returns its standard output.
std::string RunCommand(const std::string& command, int* exitStatus = nullptr);

}  // namespace bp::dump::test
