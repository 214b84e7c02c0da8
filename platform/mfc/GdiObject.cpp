/*
 * Out-of-line bodies of the GDI wrappers; creation and loading hand the new handle to Attach,
 * which takes ownership.
 */
#include "platform/mfc/GdiObject.h"

#include "platform/mfc/Dc.h"
#include "platform/mfc/WinApp.h"

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  // Attaching the handle already held must not delete it.
  if (m_hObject != hObject) DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
  return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<int>(nIDResource))));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
