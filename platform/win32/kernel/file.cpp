#include "platform/win32/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel_object.h"

namespace {

// UTF-8 of the wide path. False, with the last error set, for a null or empty path and for one
// holding a lone surrogate (it could only name some other file).
bool NativePath(LPCWSTR path, std::string* out) {
  if (path == nullptr || path[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  bool clean = false;
  *out = bp::codec::ToUtf8(path, bp::codec::LoneSurrogate::kReplace, &clean);
  if (!clean) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

// True when some process has the file open for writing. A read lease is refused (EAGAIN)
// exactly then. It is dropped at once: no owner is set, so no lease-break signal can come.
bool HeldOpenForWriting(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;  // EACCES, EINVAL...: leases unavailable here, plain open
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string native;
  if (!NativePath(path, &native)) return INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) {
    SetLastError(bp::kernel::ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string native;
  if (!NativePath(path, &native)) return FALSE;
  if (::mkdir(native.c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : bp::kernel::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateFileW(LPCWSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  std::string native;
  if (!NativePath(path, &native)) return INVALID_HANDLE_VALUE;
  // O_NONBLOCK: a FIFO at the path must not make us wait for its writer.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetLastError(bp::kernel::ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (HeldOpenForWriting(fd)) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  HANDLE handle = bp::kernel::NewHandle(fd);
  return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}

std::vector<std::string> bp::kernel::ReadSmallFilePieces(const std::string& path, char end) {
  std::vector<std::string> pieces;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return pieces;
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (n != 0) return pieces;
  for (size_t at = 0, stop; at < text.size(); at = stop + 1) {
    stop = std::min(text.find(end, at), text.size());
    pieces.push_back(text.substr(at, stop - at));
  }
  return pieces;
}
