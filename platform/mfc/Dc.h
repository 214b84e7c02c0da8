// CDC, CPaintDC and CClientDC: device-context wrappers. A CDC that holds a DC deletes it when it
// is destroyed (memory DCs); CPaintDC ends the paint and CClientDC releases the window DC instead.
// A DC is used by one thread at a time.
#pragma once
#include <utility>

#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Temp.h"
#include "platform/win32/windows.h"

class CWnd;

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override { DeleteDC(); }

  HDC m_hDC = nullptr;

  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hDC) { return hDC ? bp::mfc::TempOf<CDC, &CDC::m_hDC>(hDC) : nullptr; }
  // Takes ownership, like CGdiObject::Attach.
  BOOL Attach(HDC hDC);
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

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};
