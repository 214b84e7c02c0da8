#include "platform/mfc/GdiObject.h"

#include "platform/mfc/Dc.h"
#include "platform/mfc/Temp.h"
#include "platform/mfc/WinApp.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  if (m_hObject != hObject) DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
  HBITMAP h = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<int>(nIDResource)));
  return h ? Attach(h) : FALSE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  HBITMAP h = ::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight);
  return h ? Attach(h) : FALSE;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
  return m_hObject ? ::GetObjectW(m_hObject, static_cast<int>(sizeof(BITMAP)), pBitMap) : 0;
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
  if (!hBitmap) return nullptr;
  return bp::mfc::TempOf<CBitmap, &CBitmap::m_hObject>(bp::mfc::TempKind::kBitmap, hBitmap);
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) {
  HFONT h = lpLogFont ? ::CreateFontIndirectW(lpLogFont) : nullptr;
  return h ? Attach(h) : FALSE;
}

CFont* CFont::FromHandle(HFONT hFont) {
  if (!hFont) return nullptr;
  return bp::mfc::TempOf<CFont, &CFont::m_hObject>(bp::mfc::TempKind::kFont, hFont);
}
