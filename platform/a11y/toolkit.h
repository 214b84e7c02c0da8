// What the AT-SPI bridge asks of a toolkit: the root object, the toolkit's name, and event
// listeners on the accessible objects' signals. Bridge thread only; call before the bridge starts.
#pragma once

struct _AtkObject;
using AtkObject = _AtkObject;  // <atk/atk.h>, kept out of headers that meet the window layer

namespace bp::a11y {

void InstallToolkit(AtkObject* root);

}  // namespace bp::a11y
