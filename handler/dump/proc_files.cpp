#include "handler/dump/proc_files.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace bp::dump {

bool ReadProcFile(pid_t pid, const char* name, std::string& out) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

std::size_t ReadViaProcMem(pid_t pid, std::uint64_t address, void* buffer, std::size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/mem", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                              static_cast<off_t>(address + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

}  // namespace

std::size_t ReadRemote(pid_t pid, std::uint64_t address, void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    iovec local{static_cast<char*>(buffer) + done, size - done};
    iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address + done)), size - done};
    const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == 0 && size > 0) {
    // Some sandboxes forbid process_vm_readv but leave /proc/PID/mem to a tracer.
    return ReadViaProcMem(pid, address, buffer, size);
  }
  return done;
}

std::vector<Mapping> ParseMaps(const std::string& text) {
  std::vector<Mapping> maps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Mapping m;
    char perms[8] = {};
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    int pathAt = -1;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*x:%*x %llu %n", &start, &end, perms, &offset,
                    &inode, &pathAt) < 5) {
      continue;
    }
    m.start = start;
    m.end = end;
    m.readable = perms[0] == 'r';
    m.executable = perms[2] == 'x';
    m.offset = offset;
    m.inode = inode;
    if (pathAt > 0 && static_cast<std::size_t>(pathAt) <= line.size()) m.path = line.substr(pathAt);
    maps.push_back(std::move(m));
  }
  return maps;
}

const Mapping* FindMapping(const std::vector<Mapping>& maps, std::uint64_t address) {
  for (const Mapping& m : maps) {
    if (address >= m.start && address < m.end) return &m;
  }
  return nullptr;
}

namespace {

// Two adjacent address fields of /proc/PID/stat, `first` counted from 1.
bool StatRange(const std::string& statText, std::size_t first, std::uint64_t& start, std::uint64_t& end) {
  // The command name may hold spaces and parentheses: fields start after the last ')'.
  const std::size_t close = statText.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(statText.substr(close + 1));
  std::vector<std::string> all;
  std::string field;
  while (fields >> field) all.push_back(field);
  const std::size_t at = first - 3;  // field 3 is the first after the name
  if (all.size() <= at + 1) return false;
  start = std::strtoull(all[at].c_str(), nullptr, 10);
  end = std::strtoull(all[at + 1].c_str(), nullptr, 10);
  return start != 0 && end > start;
}

}  // namespace

bool EnvironmentBounds(const std::string& statText, std::uint64_t& start, std::uint64_t& end) {
  return StatRange(statText, 50, start, end);
}

bool ArgumentBounds(const std::string& statText, std::uint64_t& start, std::uint64_t& end) {
  return StatRange(statText, 48, start, end);
}

}  // namespace bp::dump
