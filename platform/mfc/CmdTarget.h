// CCmdTarget and message maps.
//
// A message map is a static table of entries, each with a small generated function (a "thunk")
// that unpacks wParam/lParam into the handler's own parameters and calls it on the target. A
// class's map chains to its base class's map; lookup walks from the most derived map towards
// CCmdTarget, which ends the chain, and the first matching entry wins. Handlers are named as
// `&Class::Handler` in ON_COMMAND / ON_BN_CLICKED / ON_MESSAGE; the ON_WM_* entries call the
// conventional handler names (OnPaint, OnEraseBkgnd, ...) with their conventional signatures,
// which the class using the entry defines (CWnd has no default handlers; Default() passes a
// message on).
#pragma once
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Object.h"
#include "platform/win32/windows.h"

#define afx_msg

class CCmdTarget;
class CDC;
class CWnd;

using AFX_MSG_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message; WM_COMMAND for command entries; 0 ends the table
  UINT nID;       // command id of a WM_COMMAND entry
  AFX_MSG_THUNK pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The standard help command (routed to CWinApp::OnHelp by the application's map).
constexpr UINT ID_HELP = 0xE146;

class CCmdTarget : public CObject {
 public:
  virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }

  // The first entry of this object's map chain for a window message. For WM_COMMAND, the entry
  // of the command in wParam: its id in the low word, and 0 in the high word, the notification
  // code of a click and of a menu command (the only ones entries are made for).
  const AFX_MSGMAP_ENTRY* FindEntry(UINT nMessage, WPARAM wParam = 0) const;
  // Runs the entry of the command in wParam; FALSE when the map has none.
  BOOL OnCmdMsg(WPARAM wParam, LPARAM lParam) {
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, wParam);
    if (e) e->pfn(this, wParam, lParam);
    return e != nullptr;
  }

 protected:
  // The end of every chain.
  static const AFX_MSGMAP* GetThisMessageMap() { return nullptr; }
};

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                     \
    using TheBaseClass = baseClass;                                                 \
    static constexpr AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                   \
  {0, 0, nullptr}};                                                                         \
  static constexpr AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                       \
  }

// The body of a thunk: `bp_this` is the target as ThisClass*, wParam and lParam the message's.
#define BP_MSG_THUNK(...)                                                      \
  [](CCmdTarget* bp_target, WPARAM wParam, LPARAM lParam) -> LRESULT {         \
    (void)wParam;                                                              \
    (void)lParam;                                                              \
    ThisClass* bp_this = static_cast<ThisClass*>(bp_target);                   \
    __VA_ARGS__                                                                \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(id), BP_MSG_THUNK((bp_this->*(memberFxn))(); return 0;)},
// A click has the notification code of a menu command, so its entry is a command entry.
static_assert(BN_CLICKED == 0);
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, BP_MSG_THUNK(return (bp_this->*(memberFxn))(wParam, lParam);)},

// void OnPaint()
#define ON_WM_PAINT() {WM_PAINT, 0, BP_MSG_THUNK(bp_this->OnPaint(); return 0;)},
// BOOL OnEraseBkgnd(CDC* pDC)   (a temporary CDC over the message's DC; see Temp.h)
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, BP_MSG_THUNK(return bp_this->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));)},
// LRESULT OnNcHitTest(CPoint point)   (screen coordinates)
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, BP_MSG_THUNK(return bp_this->OnNcHitTest(CPoint(lParam));)},
// The mouse messages below: void handler(UINT nHitTest or nFlags, CPoint point).
#define BP_ON_UINT_POINT(message, handler) \
  {message, 0, BP_MSG_THUNK(bp_this->handler(static_cast<UINT>(wParam), CPoint(lParam)); return 0;)},
#define ON_WM_NCLBUTTONDOWN() BP_ON_UINT_POINT(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() BP_ON_UINT_POINT(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_LBUTTONUP() BP_ON_UINT_POINT(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() BP_ON_UINT_POINT(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() BP_ON_UINT_POINT(WM_MOUSEMOVE, OnMouseMove)
// BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)   (nHitTest sign-extended: HTERROR stays -2)
#define ON_WM_SETCURSOR()                                                                                     \
  {WM_SETCURSOR, 0,                                                                                           \
   BP_MSG_THUNK(return bp_this->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),        \
                                            static_cast<UINT>(static_cast<int>(static_cast<short>(LOWORD(lParam)))), \
                                            static_cast<UINT>(HIWORD(lParam)));)},
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE() \
  {WM_SIZE, 0, BP_MSG_THUNK(bp_this->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)},
// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, BP_MSG_THUNK(return reinterpret_cast<LRESULT>(bp_this->OnQueryDragIcon());)},
