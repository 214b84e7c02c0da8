// Client-given names are bytes, not necessarily UTF-8. These show them without ever turning
// bytes into other characters: valid UTF-8 passes unchanged, each byte that is not part of a
// valid sequence becomes U+FFFD, and the exact bytes travel separately as base64.
#pragma once
#include <string>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& bytes);
std::string Utf8WithReplacements(const std::string& bytes);
std::string Base64(const std::string& bytes);
