// Image lists: equal-sized cells with a mask, cut from a strip bitmap.
// Any thread; one list must be used by one thread at a time.
#pragma once
#include "platform/win32/types.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILD_TRANSPARENT = 0x0001;

struct IMAGEINFO {
  RECT rcImage;  // the cell within the list's cells side by side
};

// Every list is masked, as ILC_MASK asks; the flags are not looked at otherwise. cInitial and
// cGrow only size allocations in Win32: a list always grows as images are added.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
// Cuts the bitmap into width / cx cells (a remainder narrower than a cell is dropped) and adds
// them; pixels of crMask become transparent. Returns the first new index, or -1.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
// Draws through the mask (no background colour is set), whatever the style.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
