// What another thread reads of the skinned controls with WM_GETTEXT and WM_GETTEXTLENGTH (an
// accessibility bridge does): the text each control draws, not the window text it was made with.
#include <gtest/gtest.h>

#include "tests/ui/harness.h"

using namespace uitest;

namespace {

// The Host lambda overwrites each control's m_strText after ReportLayout, so the texts expected
// below differ from those the controls were made with; the headline is emptied to cover the
// zero-length case.
TEST(ControlText, ReadFromAnotherThread) {
  Host host{[](BenchDlg& d) {
    ReportLayout(d);
    d.m_btnSend.m_strText = u"重试";
    d.m_stMessage.m_strText = u"发送失败！";
    d.m_stHeadline.m_strText = u"";
  }};
  struct Case {
    const char* what;
    std::function<HWND(BenchDlg&)> control;
    const char16_t* want;
  } cases[] = {
      {"button with its text", [](BenchDlg& d) { return d.m_btnSend.GetSafeHwnd(); }, u"重试"},
      {"text-less button: its tooltip", [](BenchDlg& d) { return d.m_btnClose.GetSafeHwnd(); }, u"关闭"},
      {"label, not its template text", [](BenchDlg& d) { return d.m_stMessage.GetSafeHwnd(); }, u"发送失败！"},
      {"emptied label", [](BenchDlg& d) { return d.m_stHeadline.GetSafeHwnd(); }, u""},
  };
  for (const Case& c : cases) {
    // Only the handle is fetched through host.Get; the length and text reads that follow run on
    // the test's own thread.
    const HWND hwnd = host.Get<HWND>([&] { return c.control(host.Dlg()); });
    ASSERT_NE(hwnd, nullptr) << c.what;
    const std::u16string want(c.want);
    EXPECT_EQ(GetWindowTextLengthW(hwnd), static_cast<int>(want.size())) << c.what;
    WCHAR buffer[64];
    // Prefilled with '#' so that any character the call did not write shows up; the terminator
    // written after the text is what ends the string built for the comparison.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The return counts the characters copied without the terminator, e.g. 2 for "重试", so it must
    // match the length read just before.
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 64), static_cast<int>(want.size())) << c.what;
    EXPECT_EQ(std::u16string(buffer), want) << c.what;
  }
}

TEST(ControlText, ShortBuffers) {
  Host host{[](BenchDlg& d) {
    ReportLayout(d);
    d.m_stMessage.m_strText = u"发送失败！";
  }};
  const HWND hwnd = host.Get<HWND>([&] { return host.Dlg().m_stMessage.GetSafeHwnd(); });
  // room is WM_GETTEXT's wParam, the buffer size in characters counting the terminator, so copied
  // is min(room - 1, 5): room 5 gives the four characters 发送失败 and a NUL in buffer[4].
  struct Case {
    int room;
    int copied;
    std::u16string text;
  } cases[] = {{1, 0, u""}, {2, 1, u"发"}, {5, 4, u"发送失败"}, {6, 5, u"发送失败！"}, {7, 5, u"发送失败！"}};
  for (const Case& c : cases) {
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(c.room), reinterpret_cast<LPARAM>(buffer)), c.copied)
        << "room " << c.room;
    EXPECT_EQ(std::u16string(buffer), c.text) << "room " << c.room;
    // With room 7 the copy writes five characters and a NUL at index 5, and buffer[7], the last of
    // the eight slots, must still hold '#'.
    EXPECT_EQ(buffer[c.room], u'#') << "room " << c.room << ": written past the room";
  }
  // With a room of 0 nothing may be written, not even a terminator; untouched[1] is 0 so the
  // buffer is a valid string either way.
  WCHAR untouched[2] = {u'#', 0};
  EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
  EXPECT_EQ(untouched[0], u'#');
}

}  // namespace
