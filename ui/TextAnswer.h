// The answer of a skinned control to WM_GETTEXT and WM_GETTEXTLENGTH: the text it draws (kept
// in a member, not the window text), so a reader of the window, such as an assistive technology,
// sees what the user sees.
#pragma once
#include "platform/mfc/afxwin.h"

// WM_GETTEXT: copies at most `room` - 1 units and a terminating zero; returns the units copied.
LRESULT AnswerGetText(const CString& text, WPARAM room, LPARAM buffer);
