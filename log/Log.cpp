// Plain C calls and the codec's inline encoder only: the library needs libc and nothing of the
// C++ runtime, so a program that links no libstdc++ (the windowless sender) loads none for it.
#include "log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "codec/utf.h"

namespace {

// The log file's path, in a malloc'ed buffer the caller frees; nullptr when there is none.
char* LogFilePath() {
  if (const char* file = std::getenv("VORPIN_LOG_FILE"); file && *file) return ::strdup(file);
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const char* folder;
  if (state && *state == '/') {
    folder = "";
  } else if (home && *home) {
    state = home, folder = "/.local/state";
  } else {
    return nullptr;
  }
  char* path = nullptr;
  return ::asprintf(&path, "%s%s/Vorpin/bugpost.log", state, folder) < 0 ? nullptr : path;
}

// mkdir -p for the folders above the log file.
void MakeParentFolders(char* path) {
  for (char* slash = std::strchr(path + 1, '/'); slash != nullptr; slash = std::strchr(slash + 1, '/')) {
    *slash = '\0';
    const bool made = ::mkdir(path, 0700) == 0 || errno == EEXIST;
    *slash = '/';
    if (!made) return;
  }
}

// "2026-01-31T12:34:56.789Z": UTC, milliseconds. Returns its length.
std::size_t TimeStamp(char* out, std::size_t size) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  ::gmtime_r(&now.tv_sec, &utc);
  std::size_t n = std::strftime(out, size, "%Y-%m-%dT%H:%M:%S", &utc);
  const int more = std::snprintf(out + n, size - n, ".%03ldZ", now.tv_nsec / 1000000);
  return more > 0 ? n + static_cast<std::size_t>(more) : n;
}

int OpenAppend(const char* path) { return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }

}  // namespace

namespace Log {

void Save(const char16_t* text, bool /*flag*/) noexcept {
  if (!text) return;
  char* path = LogFilePath();
  if (!path) return;
  const std::u16string_view wide(text);
  // A unit takes at most three bytes (a pair four, for two units); the stamp fits in 40.
  const std::size_t capacity = 40 + 1 + 3 * wide.size() + 1;
  char* line = static_cast<char*>(std::malloc(capacity));
  int fd = -1;
  if (line) fd = OpenAppend(path);
  if (line && fd < 0 && errno == ENOENT) {
    MakeParentFolders(path);
    fd = OpenAppend(path);
  }
  if (fd >= 0) {
    std::size_t n = TimeStamp(line, 40);
    line[n++] = '\t';
    for (std::size_t i = 0; i < wide.size();) {
      char32_t c = bp::codec::NextCodePoint(wide, &i);
      // A lone surrogate becomes U+FFFD rather than a broken byte sequence.
      if (bp::codec::IsSurrogate(c)) c = bp::codec::kReplacementCharacter;
      n += bp::codec::EncodeUtf8(c, line + n);
    }
    line[n++] = '\n';
    // One write per line, so lines of concurrent writers never interleave.
    ssize_t written;
    do {
      written = ::write(fd, line, n);
    } while (written < 0 && errno == EINTR);
    ::close(fd);
  }
  std::free(line);
  std::free(path);
}

}  // namespace Log
