// CDC, CPaintDC and CClientDC: device-context wrappers. A CDC that holds a DC deletes it when it
// is destroyed (memory DCs); CPaintDC ends the paint and CClientDC releases the window DC instead.
// A DC is used by one thread at a time.
#pragma once
#include "platform/mfc/Geometry.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/windows.h"

class CWnd;

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;

  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach();

  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  // Each returns the object selected before, as a temporary wrapper, or null when the selection
  // failed.
  CFont* SelectObject(CFont* pFont);
  CBitmap* SelectObject(CBitmap* pBitmap);

  int SaveDC();
  BOOL RestoreDC(int nSavedDC);
  void SetWindowOrg(int x, int y);
  void SetViewportOrg(int x, int y);

  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT clrTransparent);

  COLORREF SetTextColor(COLORREF crColor);
  int SetBkMode(int nBkMode);
  BOOL TextOut(int x, int y, const CString& str);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);

  // At the system icon size (SM_CXICON x SM_CYICON).
  BOOL DrawIcon(int x, int y, HICON hIcon);
  COLORREF GetPixel(int x, int y) const;
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
};

class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)

 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)

 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};
