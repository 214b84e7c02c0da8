// The desktop's integer scale factor, from what the desktop says about itself. Pure functions;
// any thread.
#pragma once
#include <string>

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

// The same with BUGPOST_SCALE and GDK_SCALE from the environment.
int ChooseScaleFromEnvironment(int outputScale, const char* xResources);

// The value of Xft.dpi in an X resource string, 0 when absent or not a number.
double XftDpi(const std::string& resources);

}  // namespace bp::backend
