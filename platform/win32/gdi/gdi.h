// Win32-shaped GDI over 32-bit pixel buffers: device contexts, bitmaps, brushes, regions, icons,
// fonts and text. GDI objects may be created, used and deleted on any thread (a lock guards the
// handle table); a DC must be used by one thread at a time. Nothing here blocks.
//
// Coordinates: logical = device - viewport origin + window origin, as in Win32's MM_TEXT mode.
// Every pixel written goes through one clipping routine: the DC's clip rectangle (for a window DC)
// or its selected bitmap's bounds (for a memory DC).
#pragma once
#include "platform/win32/types.h"
#include "platform/win32/gdi/resources.h"

// ---- objects -------------------------------------------------------------------------------
// Always 32 bits a pixel; the size is in logical units.
struct BITMAP {
  LONG bmWidth = 0;
  LONG bmHeight = 0;
};

constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfWeight = 0;
  BYTE lfUnderline = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
  LONG tmHeight = 0;
};

// Font weights.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;

// Stock objects.
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Raster operations: only SRCCOPY is drawn; other codes fail.
constexpr DWORD SRCCOPY = 0x00CC0020;
// Background mode.
constexpr int TRANSPARENT = 1;

// Region combination and results.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// System colours (GetSysColor).
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

constexpr UINT DI_NORMAL = 0x3;

// ---- device contexts ------------------------------------------------------------------------
// A memory DC starts with an empty stock bitmap selected; `hdc` may be null.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Always a 32-bit bitmap, black at creation; 0 x 0 gives a 1 x 1 bitmap as Win32 does.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Bitmaps (memory DCs only) and fonts. Returns the previous object, null on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Deleting an object that is still selected somewhere releases it when the last DC lets it go.
BOOL DeleteObject(HGDIOBJ h);
int GetObjectW(HANDLE h, int c, LPVOID pv);
HGDIOBJ GetStockObject(int i);

// Saved states: a stack. SaveDC returns the new depth (1 for the first save); RestoreDC takes
// an absolute depth or a negative count back from the top, discarding every later state.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);

COLORREF SetTextColor(HDC hdc, COLORREF color);
// Text is drawn without a background, as every caller asks: only TRANSPARENT is taken (and is
// what it returns), any other mode fails.
int SetBkMode(HDC hdc, int mode);

// ---- pixels and blits -----------------------------------------------------------------------
// Source pixels outside the source bitmap leave the destination unchanged. Negative sizes fail.
// Within one surface, overlapping source and destination copy in no promised order.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
// CLR_INVALID outside the clip rectangle.
COLORREF GetPixel(HDC hdc, int x, int y);

HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
DWORD GetSysColor(int nIndex);

// ---- regions --------------------------------------------------------------------------------
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
// hrgnDst must exist already; it may be one of the sources. Modes: RGN_DIFF and RGN_COPY.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL PtInRegion(HRGN hrgn, int x, int y);
int GetRgnBox(HRGN hrgn, LPRECT lprc);

// ---- icons ----------------------------------------------------------------------------------
// Draws the image nearest cx x cy (both above 0), scaled to it, blending by its alpha, as
// DI_NORMAL does; the flags and the flicker-free brush are not looked at.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// ---- fonts and text -------------------------------------------------------------------------
// lfHeight < 0: character (em) height in pixels; > 0: cell height; 0: 12-pixel characters.
// Every face ("微软雅黑", "MS Shell Dlg", ...) is the best CJK sans for zh-CN that fontconfig
// finds, except "Bugpost Test", the fixed-metrics test font (see testfont.h).
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
// (x, y) is the top left of the text's cell; the text is clipped to the DC only.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// cchText counts the text's units (no -1 for a NUL-terminated one). Returns the text's height (with
// DT_VCENTER on a single line: the offset from the rectangle's top to the text's bottom), 0 on
// failure. The text is clipped to the rectangle and is one line: every caller lays out its own
// lines (the label wraps by character, one call a line), so CR and LF are dropped, DT_WORDBREAK
// breaks nothing and either ellipsis flag cuts a too wide line at its end. DT_VCENTER needs
// DT_SINGLELINE; "&x" draws x without an underline unless DT_NOPREFIX.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
