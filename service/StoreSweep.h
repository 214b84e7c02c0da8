// What belongs to whom in a data folder that several service instances may share. Each running
// instance holds a lock file DATA/instances/TOKEN.lock, and every report id it makes carries its
// TOKEN, so a start-up sweep removes only what a dead instance left behind: its staging folders
// in DATA/tmp and its report folders that never got an index row.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>

// The lock of this instance; released (and its file removed) on destruction.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  bool Claim(const std::string& instancesDir, std::string& why);
  const std::string& Token() const { return token_; }

 private:
  int fd_ = -1;
  std::string path_, token_;
};

// "YYYYMMDDTHHMMSSZ-" then the instance token (8 hex) and a counter (8 hex).
std::string MakeReportId(const std::string& token, std::uint32_t counter);
bool IsReportId(const std::string& name);

struct SweepCount {
  std::uint64_t stagings = 0, stagingBytes = 0;
  std::uint64_t orphans = 0, orphanBytes = 0;
};

// Removes every entry of tmpDir and every folder of reportsDir outside `indexed`, except those of
// instances that still run. `self` is this instance's token.
SweepCount Sweep(const std::string& dataDir, const std::string& self, const std::unordered_set<std::string>& indexed);
