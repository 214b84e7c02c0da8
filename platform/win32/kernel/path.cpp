#include "platform/win32/kernel/path.h"

#include "codec/utf.h"
#include "platform/win32/kernel/error.h"

namespace bp::kernel {

bool NativePath(LPCWSTR path, std::string* out) {
  if (path == nullptr || path[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  bool clean = false;
  *out = bp::codec::ToUtf8(path, bp::codec::LoneSurrogate::kReplace, &clean);
  if (!clean) {  // no Linux file name can carry a lone surrogate
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

}  // namespace bp::kernel
