// Brings the accessible tree under `root` up to date with the program's windows: top-level
// windows (tooltips aside) and their child controls, with names, states and values, telling the
// bus what changed. Runs on the bridge's thread; reads the windows through the window layer's
// calls and messages (a control's text with WM_GETTEXT, a progress bar's with PBM_GETPOS), so a
// window thread busy elsewhere delays it but never sees it.
#pragma once

struct _AtkObject;
using AtkObject = _AtkObject;  // <atk/atk.h>, kept out of headers that meet the window layer

namespace bp::a11y {

void SyncTree(AtkObject* root);

}  // namespace bp::a11y
