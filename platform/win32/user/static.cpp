// The "Static" class: a label's text and font. The program's labels draw themselves, so it has
// no face of its own here. Without SS_NOTIFY it lets the pointer through to its parent.
#include "platform/win32/user/controls.h"

namespace bp::user {
namespace {

struct StaticData : ControlData {
  HFONT font = nullptr;
};

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  StaticData* d = ControlState<StaticData>(h);
  if (!d) return DefWindowProcW(h, msg, w, l);
  if (LRESULT r = 0; HandleTextControlMessage(h, msg, w, l, d->font, r)) return r;
  switch (msg) {
    case WM_NCHITTEST: return (StyleOf(h) & SS_NOTIFY) ? DefWindowProcW(h, msg, w, l) : HTTRANSPARENT;
    default: return DefWindowProcW(h, msg, w, l);
  }
}

}  // namespace bp::user
