// CImageList: owns an image list (destroyed with the object). One thread at a time.
#pragma once
#include <utility>

#include "platform/mfc/Dc.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Object.h"
#include "platform/win32/windows.h"

class CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override { DeleteImageList(); }

  HIMAGELIST m_hImageList = nullptr;

  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  // Replaces a list held before.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    HIMAGELIST h = ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    if (!h) return FALSE;
    DeleteImageList();
    m_hImageList = h;
    return TRUE;
  }
  BOOL DeleteImageList() { return m_hImageList ? ::ImageList_Destroy(std::exchange(m_hImageList, nullptr)) : FALSE; }
  // Cuts the bitmap into cells; pixels of crMask become transparent. Returns the first new index or -1.
  int Add(CBitmap* pbmImage, COLORREF crMask) {
    if (!m_hImageList || !pbmImage) return -1;
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(pbmImage->m_hObject), crMask);
  }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (!m_hImageList || !pDC) return FALSE;
    return ::ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
  }
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return m_hImageList && pImageInfo ? ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo) : FALSE;
  }
  int GetImageCount() const { return m_hImageList ? ::ImageList_GetImageCount(m_hImageList) : 0; }
};
