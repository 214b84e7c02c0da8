// UTF-8 to UTF-16, for the strings a minidump stores.
#pragma once

#include <string>

namespace bp::dump {

// Ill-formed input becomes U+FFFD; never fails.
std::u16string Utf8ToUtf16(const std::string& utf8);

}  // namespace bp::dump
