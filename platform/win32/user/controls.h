// Internal: the built-in control classes, one unit each, and what they share.
#pragma once
#include <memory>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/state.h"

namespace bp::user {

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TooltipProc(HWND, UINT, WPARAM, LPARAM);

// The control's own state, made on first use; lives as long as its window. Window thread only.
template <class T>
T* ControlState(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<T>();
  return dynamic_cast<T*>(w->control.get());
}

DWORD StyleOf(HWND hwnd);
// Font and enabled-state messages that a plain control answers alike, repainting itself where
// the look changes. True when `msg` was one of them; its answer is in `result`.
bool HandleTextControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l, HFONT& font, LRESULT& result);

}  // namespace bp::user
