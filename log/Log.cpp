#include "log/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "codec/utf.h"

namespace {

std::string LogFilePath() {
  if (const char* file = std::getenv("VORPIN_LOG_FILE"); file && *file) return file;
  std::string state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    state = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return state + "/Vorpin/bugpost.log";
}

// mkdir -p for the folders above the log file.
void MakeParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::string TimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  long millis = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  tm utc{};
  ::gmtime_r(&seconds, &utc);
  char buf[40];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(buf + n, sizeof buf - n, ".%03ldZ", millis);
  return buf;
}

}  // namespace

namespace Log {

void Save(const char16_t* text, bool /*flag*/) noexcept {
  if (!text) return;
  try {
    std::string path = LogFilePath();
    if (path.empty()) return;
    std::string line = TimeStamp();
    line += '\t';
    // A lone surrogate becomes U+FFFD rather than a broken byte sequence.
    line += bp::codec::ToUtf8(text, bp::codec::LoneSurrogate::kReplace);
    line += '\n';
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
      MakeParentFolders(path);
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) return;
    // One write per line, so lines of concurrent writers never interleave.
    ssize_t written;
    do {
      written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
  } catch (...) {
    // A logging failure must never take the caller down.
  }
}

}  // namespace Log
