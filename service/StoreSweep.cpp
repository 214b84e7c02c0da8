/*
 * Claims this instance's lock file, makes report ids that carry the instance token, and sweeps a
 * shared data folder at start-up. Sweep asks Liveness whether the instance named by a folder's
 * token still runs. Liveness answers by trying a non-blocking flock on that instance's lock file:
 * a held lock means alive, and a lock it can take marks the file dead and unlinks it. Staging
 * folders and unindexed report folders of dead or unknown owners are removed and counted with
 * their sizes, and a last pass clears lock files of dead instances that owned nothing.
 */
#include "service/StoreSweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// A report id is 17 + 8 + 8 = 33 characters; the token starts at this offset and the counter
// follows it.
constexpr std::size_t kStampLength = 17;  // "YYYYMMDDTHHMMSSZ-"

bool IsHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return !s.empty();
}

// A name that is not a report id gives an empty token, which OtherAlive reports as not alive, so
// such an entry is always swept.
std::string TokenOf(const std::string& id) { return IsReportId(id) ? id.substr(kStampLength, 8) : std::string(); }

// Sums regular files below a folder, or the size of a single regular file; unreadable entries add
// nothing.
std::uint64_t SizeOf(const fs::path& path) {
  std::error_code ec;
  std::uint64_t total = 0;
  if (fs::is_regular_file(fs::symlink_status(path, ec))) return fs::file_size(path, ec);
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

// Live unless its lock can be taken; a dead instance's lock file is removed on the way.
class Liveness {
 public:
  explicit Liveness(std::string instancesDir, std::string self) : dir_(std::move(instancesDir)), self_(std::move(self)) {}
  // Only a lock refused with EWOULDBLOCK counts as alive; a missing file, another error or a lock
  // that succeeds all count as dead, and a taken lock is dropped again by close.
  bool OtherAlive(const std::string& token) {
    if (token.empty() || token == self_) return false;
    std::string path = dir_ + "/" + token + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool alive = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!alive) ::unlink(path.c_str());
    ::close(fd);
    return alive;
  }

 private:
  std::string dir_, self_;
};

}  // namespace

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    ::unlink(path_.c_str());
    ::close(fd_);
  }
}

bool InstanceLock::Claim(const std::string& instancesDir, std::string& why) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char token[9];
    // Each try uses 8 lowercase hex digits from random_device; a name that already exists just
    // costs one of the 16 tries.
    std::snprintf(token, sizeof token, "%08x", static_cast<unsigned>(random()));
    std::string path = instancesDir + "/" + token + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    // A sweeping instance may have taken and removed the file before our lock: then start over.
    struct stat mine {}, named {};
    // On any failed step the descriptor is closed and a fresh token is tried; the unlinked file is
    // never recreated under the old name.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = path;
      token_ = token;
      return true;
    }
    ::close(fd);
  }
  why = "cannot claim an instance lock in " + instancesDir;
  return false;
}

std::string MakeReportId(const std::string& token, std::uint32_t counter) {
  std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[48];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ-", &utc);
  // The counter is printed as 8 hex digits, so ids made by one instance within one second differ
  // only in that tail.
  std::snprintf(buf + n, sizeof buf - n, "%s%08x", token.c_str(), counter);
  return buf;
}

bool IsReportId(const std::string& name) {
  // Layout check: 33 characters, 'T' at 8, 'Z' at 15, '-' at 16, digits at the other first 15
  // places, then 16 lowercase hex digits.
  if (name.size() != kStampLength + 16 || name[8] != 'T' || name[15] != 'Z' || name[16] != '-') return false;
  for (std::size_t i = 0; i < 15; ++i)
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
  return IsHex(name.substr(kStampLength));
}

SweepCount Sweep(const std::string& dataDir, const std::string& self, const std::unordered_set<std::string>& indexed) {
  SweepCount count;
  Liveness liveness(dataDir + "/instances", self);
  std::error_code ec;
  for (fs::directory_iterator it(dataDir + "/tmp", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (liveness.OtherAlive(TokenOf(name))) continue;
    count.stagingBytes += SizeOf(it->path());
    ++count.stagings;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
  for (fs::directory_iterator it(dataDir + "/reports", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A folder with an index row is always kept; any other is kept only while its owner runs.
    if (indexed.count(name) || liveness.OtherAlive(TokenOf(name))) continue;
    count.orphanBytes += SizeOf(it->path());
    ++count.orphans;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
  // Lock files of instances that died, found by nothing above.
  for (fs::directory_iterator it(dataDir + "/instances", ec), end; !ec && it != end; it.increment(ec)) {
    std::string stem = it->path().stem().string();
    // Called only for its side effect of unlinking a lock that can be taken; the result is
    // ignored.
    if (stem != self && IsHex(stem)) liveness.OtherAlive(stem);
  }
  return count;
}
