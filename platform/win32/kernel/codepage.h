// Code-page conversions. On Linux every narrow code page the program names (the OEM and the
// ANSI code page, UTF-8) is UTF-8, the encoding of file names and desktops. Decoding turns
// each malformed piece into U+FFFD; encoding joins surrogate pairs and turns a lone surrogate
// into the default character. Stateless; any thread.
#pragma once
#include <string>
#include <string_view>

#include "platform/win32/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;

// With cchWideChar 0 returns the units needed. cbMultiByte -1 converts up to and including
// the terminating NUL. 0 on failure (empty input, unknown code page, buffer too small).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar);
// With cbMultiByte 0 returns the bytes needed. cchWideChar -1 converts up to and including
// the terminating NUL. 0 on failure. A lone surrogate becomes '?': the program never passes
// a default character of its own nor asks whether one was used.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefaultChar);
