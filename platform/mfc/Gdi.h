// The drawing wrappers: CGdiObject, CBitmap and CFont own GDI objects, CImageList an image list,
// CDC a device context, each deleting what it holds when it is destroyed; a temporary wrapper
// from FromHandle never does. CPaintDC ends the paint instead. Any thread, one at a time.
#pragma once
#include <utility>

#include "platform/mfc/Geometry.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Temp.h"
#include "platform/win32/windows.h"

class CWnd;
class CDC;

namespace bp::mfc {
// Makes `member` hold `h`, deleting what it held before with `destroy`. FALSE (nothing changed)
// for null, so a failed creation can be handed straight in.
template <class H, class Destroy>
BOOL Replace(H& member, H h, Destroy destroy) {
  if (!h) return FALSE;
  if (member && member != h) destroy(std::exchange(member, nullptr));
  member = h;
  return TRUE;
}
}  // namespace bp::mfc

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }

  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes ownership; an object held before is deleted first.
  BOOL Attach(HGDIOBJ hObject) { return bp::mfc::Replace(m_hObject, hObject, ::DeleteObject); }
  HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
  BOOL DeleteObject() { return m_hObject ? ::DeleteObject(Detach()) : FALSE; }
};

class CBitmap : public CGdiObject {
 public:
  // From the program's bitmap resources; FALSE (nothing changed) when the resource is absent.
  BOOL LoadBitmap(UINT nIDResource);
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap) const {
    return m_hObject ? ::GetObjectW(m_hObject, static_cast<int>(sizeof(BITMAP)), pBitMap) : 0;
  }

  static CBitmap* FromHandle(HGDIOBJ hBitmap) {
    return hBitmap ? bp::mfc::TempOf<CBitmap, &CBitmap::m_hObject>(hBitmap) : nullptr;
  }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) {
    return Attach(lpLogFont ? ::CreateFontIndirectW(lpLogFont) : nullptr);
  }

  static CFont* FromHandle(HGDIOBJ hFont) {
    return hFont ? bp::mfc::TempOf<CFont, &CFont::m_hObject>(hFont) : nullptr;
  }
};

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override { DeleteDC(); }

  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hDC) { return hDC ? bp::mfc::TempOf<CDC, &CDC::m_hDC>(hDC) : nullptr; }
  // Takes ownership, like CGdiObject::Attach.
  BOOL Attach(HDC hDC) { return bp::mfc::Replace(m_hDC, hDC, ::DeleteDC); }
  HDC Detach() { return std::exchange(m_hDC, nullptr); }

  BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(HdcOf(pDC))); }
  BOOL DeleteDC() { return m_hDC ? ::DeleteDC(Detach()) : FALSE; }

  // For a CBitmap or a CFont: returns the object of that kind selected before, as a temporary
  // wrapper, or null when the selection failed.
  template <class T>
  T* SelectObject(T* pObject) {
    if (!m_hDC || !pObject || !pObject->m_hObject) return nullptr;
    return T::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
  }

  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  void SetWindowOrg(int x, int y) { ::SetWindowOrgEx(m_hDC, x, y, nullptr); }
  void SetViewportOrg(int x, int y) { ::SetViewportOrgEx(m_hDC, x, y, nullptr); }

  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, HdcOf(pSrcDC), xSrc, ySrc, dwRop);
  }
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, HdcOf(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
  }
  BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT clrTransparent) {
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, HdcOf(pSrcDC), xSrc, ySrc, nSrcWidth,
                            nSrcHeight, clrTransparent);
  }

  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  BOOL TextOut(int x, int y, const CString& str) { return ::TextOutW(m_hDC, x, y, str.GetString(), str.GetLength()); }
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextW(m_hDC, str.GetString(), str.GetLength(), lpRect, nFormat);
  }

  // At the system icon size (SM_CXICON x SM_CYICON).
  BOOL DrawIcon(int x, int y, HICON hIcon) {
    return ::DrawIconEx(m_hDC, x, y, hIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0,
                        nullptr, DI_NORMAL);
  }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);

 private:
  static HDC HdcOf(const CDC* pDC) { return pDC ? pDC->m_hDC : nullptr; }
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd = nullptr;
};

class CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override { DeleteImageList(); }

  HIMAGELIST m_hImageList = nullptr;

  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  // Replaces a list held before.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return bp::mfc::Replace(m_hImageList, ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow), ::ImageList_Destroy);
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
