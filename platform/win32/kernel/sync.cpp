#include "platform/win32/kernel/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel_object.h"

namespace bp::kernel {

std::string MutexLockPath(LPCWSTR name) {
  std::string utf8 = bp::codec::ToUtf8(name, bp::codec::LoneSurrogate::kReplace);
  // A name may hold a slash; keep the lock file inside the folder.
  for (char& c : utf8)
    if (c == '/') c = '_';
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + utf8 + ".lock";
  return "/tmp/" + utf8 + "-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace bp::kernel

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  if (name == nullptr || name[0] == 0) {  // the program's one mutex always has a name
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = bp::kernel::MutexLockPath(name);
  // O_NOFOLLOW and the owner check: in /tmp another user could have planted the file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) {
    SetLastError(bp::kernel::ErrorFromErrno(errno));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Never waits, so no signal can interrupt it.
  const int rc = ::flock(fd, LOCK_EX | LOCK_NB);
  if (rc != 0 && errno != EWOULDBLOCK) {
    ::close(fd);
    SetLastError(bp::kernel::ErrorFromErrno(errno));
    return nullptr;
  }
  // Held elsewhere: the handle keeps the file open without the lock.
  const bool taken = rc != 0;
  HANDLE handle = bp::kernel::NewHandle(fd);
  if (handle != nullptr) SetLastError(taken ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}
