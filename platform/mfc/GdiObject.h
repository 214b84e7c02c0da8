// CGdiObject, CBitmap and CFont: owning wrappers of GDI handles. A wrapper deletes the object it
// holds when it is destroyed; a temporary one from FromHandle never does. Any thread, one at a time.
#pragma once
#include <utility>

#include "platform/mfc/Object.h"
#include "platform/mfc/Temp.h"
#include "platform/win32/windows.h"

class CDC;

class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }  // NOLINT
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes ownership; an object held before is deleted first. FALSE (nothing changed) for null,
  // so a failed creation can be handed straight in.
  BOOL Attach(HGDIOBJ hObject);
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
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT

  static CBitmap* FromHandle(HGDIOBJ hBitmap) {
    return hBitmap ? bp::mfc::TempOf<CBitmap, &CBitmap::m_hObject>(hBitmap) : nullptr;
  }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) {
    return Attach(lpLogFont ? ::CreateFontIndirectW(lpLogFont) : nullptr);
  }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT

  static CFont* FromHandle(HGDIOBJ hFont) {
    return hFont ? bp::mfc::TempOf<CFont, &CFont::m_hObject>(hFont) : nullptr;
  }
};
