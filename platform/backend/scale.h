// The desktop's integer scale factor, from what the desktop says about itself. Pure functions;
// any thread.
#pragma once

namespace bp::backend {

struct ScaleSources {
  const char* override = nullptr;  // BUGPOST_SCALE
  int outputScale = 0;             // wl_output.scale of the window's output, 0 when not known
  const char* gdkScale = nullptr;  // GDK_SCALE
  const char* xResources = nullptr;  // the X resource database as a string (XResourceManagerString)
};

// BUGPOST_SCALE when it is a whole number 1..8; else the Wayland output scale; else GDK_SCALE;
// else Xft.dpi / 96 rounded down; else 1. A source that holds no usable number is passed over.
int ChooseScale(const ScaleSources& sources);

}  // namespace bp::backend
