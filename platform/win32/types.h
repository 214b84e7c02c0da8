// Basic Win32-shaped types shared by every unit of the platform layer and the program.
// Text is 16-bit wide text (char16_t), as the program expects, not Linux's 32-bit wchar_t.
#pragma once
#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using TCHAR = WCHAR;
using LPCTSTR = LPCWSTR;

using LPVOID = void*;
using HANDLE = void*;
using HGDIOBJ = void*;

// Each handle type points to its own incomplete struct, so an HDC passed where an HWND is expected
// fails to compile instead of converting silently.
#define BUGPOST_DECLARE_HANDLE(name) \
  struct name##__;                   \
  using name = name##__*
BUGPOST_DECLARE_HANDLE(HWND);
BUGPOST_DECLARE_HANDLE(HDC);
BUGPOST_DECLARE_HANDLE(HBITMAP);
BUGPOST_DECLARE_HANDLE(HFONT);
BUGPOST_DECLARE_HANDLE(HRGN);
BUGPOST_DECLARE_HANDLE(HBRUSH);
BUGPOST_DECLARE_HANDLE(HICON);
BUGPOST_DECLARE_HANDLE(HMENU);
BUGPOST_DECLARE_HANDLE(HINSTANCE);
#undef BUGPOST_DECLARE_HANDLE
using HCURSOR = HICON;
// An opaque type; only pointers to it are used.
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

// BOOL is a plain int, so any nonzero value is true; compare results with FALSE, not with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Counts characters including the terminator.
constexpr DWORD MAX_PATH = 260;
// An all-ones pointer, distinct from null; CreateFileW reports failure with it, while the other
// handle calls return null.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

#define CALLBACK
#define WINAPI

using COLORREF = DWORD;
// Red sits in the low byte: RGB(255, 128, 0) is 0x0080FF. Each channel is masked to 8 bits first,
// so 256 gives 0.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// No RGB result can equal this, because RGB always leaves the top byte zero.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
struct POINT {
  LONG x = 0, y = 0;
};
using LPPOINT = POINT*;
struct SIZE {
  LONG cx = 0, cy = 0;
};
using LPSIZE = SIZE*;

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  // Each half is cut to 16 bits: MAKELPARAM(-1, 2) is 0x0002FFFF.
  return static_cast<LPARAM>(static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(lo, hi))); }
// The cast to short sign-extends, so a low word of 0xFFFF gives -1 where LOWORD gives 65535;
// negative screen coordinates survive.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))); }

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
// Never defined; only pointers to it are passed.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
