// Resources embedded into the program at build time (bitmaps, icons, dialog templates), looked up
// by type and numeric id. One program, one resource set: HINSTANCE arguments are ignored.
// Any thread may call these; nothing blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win32/types.h"

inline LPWSTR MAKEINTRESOURCEW(int i) {
  return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)));
}
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

namespace bp::res {
// Called at static initialisation by the embedded resources (see cmake/EmbedResources.cmake).
// The data must stay valid for the life of the program. A later Add of the same type and id wins.
void Add(LPCWSTR type, int id, const std::uint8_t* data, std::size_t size);
// Types are the RT_ constants; empty when absent.
std::span<const std::uint8_t> Find(LPCWSTR type, int id);
}  // namespace bp::res

// Bitmap resources are BMP files (24- or 32-bit, uncompressed); null when absent or malformed.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// The icon of an RT_GROUP_ICON resource (an .ico file), all its images; drawing picks the size.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
