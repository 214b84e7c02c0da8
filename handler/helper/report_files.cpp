/*
 * Picks a unique report name in the reports folder and moves each half of the report from a .part
 * temporary name to its final name only after its data is synced. Claim creates BASE.dmp.part
 * exclusively and keeps its descriptor. CommitDump syncs and renames that file, and CommitText
 * writes, syncs and renames BASE.txt.part. The live flags record which temporaries still exist, so
 * the destructor removes only those.
 */
#include "handler/helper/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bp::helper {
namespace {

// Reads errno at the moment of the call, so it must run before anything else can change errno.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool Exists(const std::string& path) {
  struct stat st;
  // lstat makes a dangling symbolic link count as taken.
  return lstat(path.c_str(), &st) == 0;
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is treated as failure so the loop cannot spin.
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string SafeProductName(const std::string& product) {
  std::string out;
  for (unsigned char c : product) {
    // Stops at 64 output bytes and drops the rest of the input; for example, "my app/x" gives
    // "my_app_x".
    if (out.size() == 64) break;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '_' || c == '-';
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  if (out.empty()) out = "product";
  // ".hidden" becomes "_hidden", so a report never starts as a hidden file.
  if (out[0] == '.') out[0] = '_';
  return out;
}

std::string UtcStamp(std::time_t when) {
  struct tm utc;
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool EnsureFolder(const std::string& dir, std::string& why) {
  if (dir.empty()) {
    why = "empty reports folder";
    return false;
  }
  // Creates each prefix ending before a '/' and then the whole path, so "/a/b" tries "/a" and then
  // "/a/b"; starting at 1 skips the empty prefix of an absolute path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        why = Errno("cannot create " + part);
        return false;
      }
    }
  }
  struct stat st;
  // mkdir also returns EEXIST for an existing non-folder, so this final stat confirms a folder.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = dir + " is not a folder";
    return false;
  }
  return true;
}

ReportFiles::~ReportFiles() {
  if (dumpFd_ >= 0) close(dumpFd_);
  if (dumpTempLive_) unlink((base_ + ".dmp.part").c_str());
  if (textTempLive_) unlink((base_ + ".txt.part").c_str());
}

bool ReportFiles::Claim(const std::string& dir, const std::string& product, std::time_t when, pid_t pid,
                        std::string& why) {
  std::string stem = dir + "/" + SafeProductName(product) + "-" + UtcStamp(when) + "-" + std::to_string(pid);
  // Candidates run BASE, BASE-2 and so on up to BASE-1000, after which Claim gives up.
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? stem : stem + "-" + std::to_string(n);
    // The exclusive create is the lock; the existence checks after it see any report a rival
    // finished before we took the name.
    int fd = open((candidate + ".dmp.part").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = Errno("cannot create " + candidate + ".dmp.part");
      return false;
    }
    if (Exists(candidate + ".dmp") || Exists(candidate + ".txt")) {
      close(fd);
      unlink((candidate + ".dmp.part").c_str());
      continue;
    }
    base_ = candidate;
    dumpFd_ = fd;
    dumpTempLive_ = true;
    return true;
  }
  why = "no free report name for " + stem;
  return false;
}

bool ReportFiles::CommitDump(std::string& why) {
  if (dumpFd_ < 0) {
    why = "no claimed report";
    return false;
  }
  bool synced = fsync(dumpFd_) == 0;
  close(dumpFd_);
  // Cleared even on failure so the destructor does not close it twice; dumpTempLive_ stays set, so
  // the .part file is removed.
  dumpFd_ = -1;
  if (!synced) {
    why = Errno("cannot write " + base_ + ".dmp.part");
    return false;
  }
  if (rename((base_ + ".dmp.part").c_str(), (base_ + ".dmp").c_str()) != 0) {
    why = Errno("cannot rename into " + base_ + ".dmp");
    return false;
  }
  dumpTempLive_ = false;
  return true;
}

bool ReportFiles::CommitText(const std::string& text, std::string& why) {
  if (base_.empty()) {
    why = "no claimed report";
    return false;
  }
  std::string temp = base_ + ".txt.part";
  // O_EXCL makes a leftover BASE.txt.part cause a failure instead of being written through.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    why = Errno("cannot create " + temp);
    return false;
  }
  textTempLive_ = true;
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  if (!ok) why = Errno("cannot write " + temp);
  if (close(fd) != 0 && ok) {
    ok = false;
    why = Errno("cannot write " + temp);
  }
  if (ok && rename(temp.c_str(), (base_ + ".txt").c_str()) != 0) {
    ok = false;
    why = Errno("cannot rename into " + base_ + ".txt");
  }
  if (ok) textTempLive_ = false;
  return ok;
}

}  // namespace bp::helper
