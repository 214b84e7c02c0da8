// How the desktop's scale is chosen from what the desktop says.
#include <gtest/gtest.h>

#include "platform/backend/scale.h"

TEST(DesktopScale, FirstUsableSourceInOrder) {
  struct Case {
    const char* override;
    int output;
    const char* gdk;
    const char* resources;
    int scale;
  } cases[] = {
      {nullptr, 0, nullptr, nullptr, 1},                                // nothing said
      {nullptr, 0, nullptr, "Xft.dpi:\t192\n", 2},                      // as xrdb stores it
      {nullptr, 0, nullptr, "Xft.antialias:\t1\nXft.dpi: 144\n", 1},    // 1.5 rounds down
      {nullptr, 0, nullptr, "Xft.dpi:\t288\nXcursor.size:\t48\n", 3},
      {nullptr, 0, nullptr, "Xft.dpi:\t95\n", 1},                       // below 96 is still 1
      {nullptr, 0, nullptr, "Xft.dpi:\tlarge\n", 1},
      {nullptr, 0, nullptr, "*.dpi:\t192\nXft.dpiX:\t192\n", 1},        // other names are not Xft.dpi
      {nullptr, 0, "2", "Xft.dpi:\t96\n", 2},                           // GDK_SCALE before Xft.dpi
      {nullptr, 0, "x", "Xft.dpi:\t192\n", 2},                          // an unusable GDK_SCALE is passed over
      {nullptr, 0, "0", nullptr, 1},
      {nullptr, 3, "2", "Xft.dpi:\t96\n", 3},                           // the Wayland output first
      {nullptr, 1, "2", "Xft.dpi:\t192\n", 1},                          // an output of scale 1 too
      {"1", 3, "2", "Xft.dpi:\t192\n", 1},                              // BUGPOST_SCALE overrides all
      {"2", 0, nullptr, nullptr, 2},
      {"9", 0, "2", nullptr, 2},                                        // out of 1..8: passed over
      {"2.5", 0, nullptr, nullptr, 1},
      {nullptr, 0, nullptr, "Xft.dpi:\t100000\n", 8},                   // held to 8
  };
  for (const Case& c : cases) {
    bp::backend::ScaleSources s;
    s.override = c.override;
    s.outputScale = c.output;
    s.gdkScale = c.gdk;
    s.xResources = c.resources;
    EXPECT_EQ(bp::backend::ChooseScale(s), c.scale)
        << (c.override ? c.override : "-") << " " << c.output << " " << (c.gdk ? c.gdk : "-") << " "
        << (c.resources ? c.resources : "-");
  }
}
