// The title a native window shows: the window's text, else the desktop title a skinned frame
// gives it; the backend hears of every change to either.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/win32/user/backend.h"
#include "platform/win32/windows.h"

namespace {

// Backend that follows only text changes: it counts them and keeps the native title as it stood at
// the latest one; the clock is pinned at 0 and not real time.
class Recorder final : public bp::user::Backend {
 public:
  std::uint64_t Now() override { return 0; }
  bool RealTime() const override { return false; }
  void WindowChanged(HWND h, Change change) override {
    if (change != Change::kText) return;
    ++changes;
    seen = bp::user::NativeTitle(h);
  }
  std::atomic<int> changes{0};
  std::u16string seen;
};

TEST(DesktopTitle, WindowTextFirstThenTheFramesTitle) {
  auto rec = std::make_shared<Recorder>();
  bp::user::SetBackend(rec);
  struct Case {
    const char16_t* text;
    const char16_t* desktop;  // null: never set
    std::u16string shown;
  } kCases[] = {
      {u"", nullptr, u""},
      {u"", u"错误反馈", u"错误反馈"},
      {u"报告", u"错误反馈", u"报告"},
      {u"报告", nullptr, u"报告"},
      {u"", u"", u""},
  };
  for (const Case& c : kCases) {
    HWND h = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    int before = rec->changes;
    // Setting a desktop title is itself reported as a text change, so cases with one expect two
    // changes, the second from SetWindowTextW.
    if (c.desktop) {
      EXPECT_TRUE(SetDesktopTitle(h, c.desktop));
    }
    SetWindowTextW(h, c.text);
    // A non-empty window text wins; an empty one falls back to the desktop title, and with neither
    // the title is empty.
    EXPECT_EQ(bp::user::NativeTitle(h), c.shown) << static_cast<int>(std::u16string(c.text).size());
    EXPECT_EQ(rec->seen, c.shown);
    EXPECT_EQ(rec->changes, before + (c.desktop ? 2 : 1));
    DestroyWindow(h);
    // After destruction the handle's title reads empty.
    EXPECT_EQ(bp::user::NativeTitle(h), u"");
  }
  EXPECT_FALSE(SetDesktopTitle(nullptr, u"x"));
}

}  // namespace
