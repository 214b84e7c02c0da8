// The report dialog end to end on the headless backend: first screen, send, progress, success
// and close, refusal and retry, close during an upload, and the progress arithmetic.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include <unistd.h>

#include "app/BugpostDlg.h"
#include "app/SendReportThread.h"
#include "platform/backend/headless/headless.h"
#include "tests/app/ReportPeer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_TEST_RUN = WM_APP + 40;
constexpr char kAccepted[] = R"({"errno":200,"result":{"data":"ok"}})";
constexpr char kRefused[] = R"({"errno":403,"result":{"data":"no"}})";

// The real dialog, plus a way to run code on its thread.
class TestDlg : public CBugpostDlg {
 public:
  std::promise<HWND> ready;

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CBugpostDlg::OnInitDialog();
    ready.set_value(GetSafeHwnd());
    return r;
  }
  afx_msg LRESULT OnRun(WPARAM wParam, LPARAM) {
    (*reinterpret_cast<std::function<void()>*>(wParam))();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDlg, CBugpostDlg)
  ON_MESSAGE(WM_TEST_RUN, &TestDlg::OnRun)
END_MESSAGE_MAP()

struct Report {
  fs::path base;
  std::string dump, text;
};

Report WriteReport(const std::string& name) {
  fs::path dir = fs::absolute(fs::path(std::getenv("BUGPOST_ARTIFACTS") ? std::getenv("BUGPOST_ARTIFACTS") : ".") /
                              "app" / "reports" / (name + "-" + std::to_string(getpid())));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Report r{dir / "crash", std::string("MDMP\0\x01\x02\xff", 8) + std::string(200000, 'd'), "report of " + name + "\n"};
  std::ofstream(r.base.string() + ".dmp", std::ios::binary) << r.dump;
  std::ofstream(r.base.string() + ".txt", std::ios::binary) << r.text;
  return r;
}

// Runs the report dialog modally on its own thread, as start-up does.
class DialogRun {
 public:
  explicit DialogRun(const Report& report) {
    ReportPeer::Get();  // the environment must point at the peer before the first send
    bp::headless::Use();
    std::future<HWND> ready = dlg_.ready.get_future();
    thread_ = std::thread([this, base = report.base.string()] {
      dlg_.m_strBasePath = base;
      dlg_.DoModal();
      ended_.set_value(std::chrono::steady_clock::now());
      workerDone_ = dlg_.FinishAttempt(15000);
    });
    hwnd_ = ready.get();
    ended_future_ = ended_.get_future().share();
    Settle();
  }
  ~DialogRun() {
    if (IsRunning()) ::PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ReportPeer::Get().Release();
    thread_.join();
  }

  HWND Hwnd() const { return hwnd_; }
  void Settle() { ASSERT_TRUE(bp::headless::WaitIdle(10000)) << "the dialog never became idle"; }
  void Run(std::function<void()> fn) { ::SendMessageW(hwnd_, WM_TEST_RUN, reinterpret_cast<WPARAM>(&fn), 0); }
  std::u16string MessageText() {
    std::u16string s;
    Run([&] { s = dlg_.m_stMessage.m_strText.GetString(); });
    return s;
  }
  std::u16string ButtonText() {
    std::u16string s;
    Run([&] { s = dlg_.m_btnSend.m_strText.GetString(); });
    return s;
  }
  bool Visible(CWnd& w) {
    bool v = false;
    Run([&] { v = ::IsWindowVisible(w.m_hWnd); });
    return v;
  }
  int ProgressPos() { return static_cast<int>(::SendMessageW(dlg_.m_progress.GetSafeHwnd(), PBM_GETPOS, 0, 0)); }
  POINT Screen(int x, int y) {
    RECT rc{};
    Run([&] { ::GetWindowRect(hwnd_, &rc); });
    return {rc.left + x, rc.top + y};
  }
  void Click(int x, int y) {
    POINT p = Screen(x, y);
    bp::headless::Click(p.x, p.y);
    Settle();
  }
  bool IsRunning() { return ended_future_.wait_for(0ms) != std::future_status::ready; }
  // Waits for the modal run to end; its end time.
  std::optional<std::chrono::steady_clock::time_point> WaitEnd(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      bp::headless::WaitIdle(200);
      if (ended_future_.wait_for(20ms) == std::future_status::ready) return ended_future_.get();
    }
    return std::nullopt;
  }
  bool WorkerDone() {
    thread_.join();
    thread_ = std::thread([] {});
    return workerDone_;
  }
  TestDlg& Dlg() { return dlg_; }

 private:
  TestDlg dlg_;
  HWND hwnd_ = nullptr;
  std::promise<std::chrono::steady_clock::time_point> ended_;
  std::shared_future<std::chrono::steady_clock::time_point> ended_future_;
  bool workerDone_ = false;
  std::thread thread_;
};

// Waits until the peer has seen `n` requests of `method`.
bool WaitForRequests(const std::string& method, std::size_t n, std::chrono::milliseconds limit = 15s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t seen = 0;
    for (auto& r : ReportPeer::Get().Requests()) seen += r.method == method;
    if (seen >= n) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Presses "发送" against a peer scripted to refuse, and waits until the dialog shows the failure.
// False when no upload came.
bool SendAndAwaitFailure(DialogRun& run) {
  run.Click(200, 225);
  if (!WaitForRequests("POST", 1)) return false;
  for (int i = 0; i < 500 && run.MessageText() != u"发送失败！"; ++i) std::this_thread::sleep_for(10ms);
  run.Settle();
  return true;
}

bool IsBlueBand(COLORREF c) { return GetBValue(c) > 200 && GetGValue(c) > 150 && GetRValue(c) < 60; }
bool IsGreyInk(COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return r < 200 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}
int CountInk(HWND hwnd, RECT box) {
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) n += IsGreyInk(bp::headless::Pixel(hwnd, x, y));
  return n;
}

bool StoredFileWithContents(const std::string& contents) {
  for (auto& e : fs::recursive_directory_iterator(ReportPeer::Get().DataDir())) {
    if (!e.is_regular_file() || e.file_size() != contents.size()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    if (got == contents) return true;
  }
  return false;
}

class ReportDialog : public ::testing::Test {
 protected:
  void SetUp() override { ReportPeer::Get().Reset(); }
  void TearDown() override { ReportPeer::Get().Quiesce(); }
};

TEST_F(ReportDialog, FirstScreenShowsSkinHeadlineInvitationAndGreenSendButton) {
  Report report = WriteReport("first");
  DialogRun run(report);
  HWND h = run.Hwnd();
  RECT rc{};
  run.Run([&] { ::GetWindowRect(h, &rc); });
  EXPECT_EQ(rc.right - rc.left, 382);
  EXPECT_EQ(rc.bottom - rc.top, 262);
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_EQ(rc.left, area.left + (area.right - area.left - 382) / 2) << "opens centred on the work area";
  EXPECT_EQ(rc.top, area.top + (area.bottom - area.top - 262) / 2);

  EXPECT_TRUE(IsBlueBand(bp::headless::Pixel(h, 100, 5))) << "caption band";
  EXPECT_TRUE(IsBlueBand(bp::headless::Pixel(h, 352, 3))) << "close button, normal cell";
  COLORREF cross = bp::headless::Pixel(h, 365, 18);
  EXPECT_GT(GetRValue(cross), 200) << "white cross of the close button";
  EXPECT_GT(CountInk(h, {30, 70, 330, 92}), 40) << "grey headline";
  EXPECT_GT(CountInk(h, {30, 100, 370, 180}), 80) << "grey invitation";
  EXPECT_EQ(bp::headless::Pixel(h, 160, 225), RGB(61, 200, 38)) << "green face of the send button";
  int white = 0;
  for (int x = 185; x < 215; ++x)
    for (int y = 215; y < 235; ++y) {
      COLORREF c = bp::headless::Pixel(h, x, y);
      white += GetRValue(c) > 200 && GetGValue(c) > 220 && GetBValue(c) > 200;
    }
  EXPECT_GT(white, 10) << "white text on the button";
  EXPECT_EQ(bp::headless::Pixel(h, 100, 130), RGB(255, 255, 255)) << "no progress bar yet";
  EXPECT_FALSE(run.Visible(run.Dlg().m_progress));
  EXPECT_EQ(run.MessageText(), u"希望您将此错误报告发送给我们，帮助我们做得更好！");
  bp::headless::SavePng(h, bp::headless::ArtifactPath("app-first-screen.png"));
}

TEST_F(ReportDialog, SendShowsProgressStoresTheReportAndCloses) {
  Report report = WriteReport("send");
  ReportPeer::Get().Hold();
  DialogRun run(report);
  run.Click(200, 225);

  ASSERT_TRUE(WaitForRequests("POST", 1));
  run.Settle();
  EXPECT_EQ(run.MessageText(), u"正在发送崩溃报告，请稍候...");
  EXPECT_FALSE(run.Visible(run.Dlg().m_btnSend));
  EXPECT_FALSE(run.Visible(run.Dlg().m_stHeadline));
  EXPECT_TRUE(run.Visible(run.Dlg().m_progress));
  // The whole body has gone out while the answer is held, so the bar has moved to its end.
  for (int i = 0; i < 200 && run.ProgressPos() < 100; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(run.ProgressPos(), 100);
  run.Settle();
  COLORREF bar = bp::headless::Pixel(run.Hwnd(), 100, 130);
  EXPECT_GT(GetBValue(bar), 200);
  EXPECT_LT(GetRValue(bar), 100) << "blue fill of the progress bar";
  bp::headless::SavePng(run.Hwnd(), bp::headless::ArtifactPath("app-sending.png"));

  ReportPeer::Get().Release();
  ASSERT_TRUE(run.WaitEnd(15s)) << "an accepted report closes the dialog";
  EXPECT_TRUE(run.WorkerDone());
  EXPECT_TRUE(StoredFileWithContents(report.dump));
  EXPECT_TRUE(StoredFileWithContents(report.text));
  // Marked as sent, so that a pending run never sends it again.
  std::ifstream marker(report.base.string() + ".sent");
  std::string first;
  EXPECT_TRUE(std::getline(marker, first) && first.rfind("sent 20", 0) == 0) << first;
}

TEST_F(ReportDialog, RefusedAnswerOffersRetryAndRetrySignsAnew) {
  Report report = WriteReport("retry");
  ReportPeer::Get().ScriptTimes({"1700000000", "1700000100"});
  ReportPeer::Get().ScriptUpload(testpeer::Answer(200, kRefused));
  DialogRun run(report);

  ASSERT_TRUE(SendAndAwaitFailure(run));
  EXPECT_EQ(run.MessageText(), u"发送失败！");
  EXPECT_EQ(run.ButtonText(), u"重试");
  EXPECT_TRUE(run.Visible(run.Dlg().m_btnSend));
  EXPECT_TRUE(run.Visible(run.Dlg().m_progress)) << "the bar stays at its last position";
  int kept = run.ProgressPos();
  EXPECT_EQ(kept, 100);
  EXPECT_FALSE(fs::exists(report.base.string() + ".sent"));
  bp::headless::SavePng(run.Hwnd(), bp::headless::ArtifactPath("app-failed.png"));

  ReportPeer::Get().Hold();
  run.Click(200, 225);
  ASSERT_TRUE(WaitForRequests("POST", 2));
  EXPECT_EQ(run.MessageText(), u"正在发送崩溃报告，请稍候...");
  ReportPeer::Get().Release();
  for (int i = 0; i < 500 && run.MessageText() != u"发送失败！"; ++i) std::this_thread::sleep_for(10ms);

  std::vector<std::string> gets, posts;
  for (auto& r : ReportPeer::Get().Requests()) (r.method == "GET" ? gets : posts).push_back(r.target);
  ASSERT_EQ(gets.size(), 2u) << "each attempt asks for the time again";
  ASSERT_EQ(posts.size(), 2u);
  const std::regex signedPath("/resty/v1.0.0/driver/ostrel/uploadBugFile/(\\d+)([0-9a-f]{18})");
  std::smatch first, second;
  ASSERT_TRUE(std::regex_match(posts[0], first, signedPath)) << posts[0];
  ASSERT_TRUE(std::regex_match(posts[1], second, signedPath)) << posts[1];
  EXPECT_EQ(first[1], "1700000000");
  EXPECT_EQ(second[1], "1700000100");
  EXPECT_NE(first[2], second[2]) << "a new signature for the new time";
}

TEST_F(ReportDialog, ResultOtherThanOneIsAFailure) {
  Report report = WriteReport("result2");
  DialogRun run(report);
  ::PostMessageW(run.Hwnd(), WM_SEND_RESULT, 2, 0);
  run.Settle();
  EXPECT_EQ(run.MessageText(), u"发送失败！");
  EXPECT_EQ(run.ButtonText(), u"重试");
  EXPECT_TRUE(run.IsRunning());
}

// The send button was hidden, and so lost the focus, during the attempt; shown again as "重试"
// it takes the focus back, so either key retries without a Tab first.
TEST_F(ReportDialog, SpaceOrEnterRetriesAfterAFailure) {
  for (UINT key : {VK_SPACE, VK_RETURN}) {
    SCOPED_TRACE(key == VK_SPACE ? "space" : "enter");
    ReportPeer::Get().Reset();
    Report report = WriteReport(key == VK_SPACE ? "space" : "enter");
    ReportPeer::Get().ScriptUpload(testpeer::Answer(200, kRefused));
    DialogRun run(report);
    ASSERT_TRUE(SendAndAwaitFailure(run));
    ASSERT_EQ(run.ButtonText(), u"重试");
    bp::headless::PressKey(key);
    run.Settle();
    EXPECT_TRUE(WaitForRequests("POST", 2)) << "the key started no second attempt";
    for (int i = 0; i < 500 && run.MessageText() != u"发送失败！"; ++i) std::this_thread::sleep_for(10ms);
    run.Settle();
  }
}

TEST_F(ReportDialog, EnterDuringAnAttemptStartsNoSecondOne) {
  Report report = WriteReport("enter");
  ReportPeer::Get().Hold();
  DialogRun run(report);
  run.Click(200, 225);
  ASSERT_TRUE(WaitForRequests("POST", 1));
  bp::headless::PressKey(VK_RETURN);
  bp::headless::PressKey(VK_SPACE);
  run.Settle();
  ReportPeer::Get().Release();
  ASSERT_TRUE(run.WaitEnd(15s));
  EXPECT_TRUE(run.WorkerDone());
  std::size_t gets = 0;
  for (auto& r : ReportPeer::Get().Requests()) gets += r.method == "GET";
  EXPECT_EQ(gets, 1u);
}

TEST_F(ReportDialog, CloseDuringAnUploadEndsPromptlyAndStopsTheWorker) {
  Report report = WriteReport("close");
  ReportPeer::Get().Hold();
  DialogRun run(report);
  run.Click(200, 225);
  ASSERT_TRUE(WaitForRequests("POST", 1));

  auto closed = std::chrono::steady_clock::now();
  POINT p = run.Screen(365, 18);
  bp::headless::Click(p.x, p.y);
  auto ended = run.WaitEnd(5s);
  ASSERT_TRUE(ended) << "the close button ends the dialog during an upload";
  EXPECT_LT(*ended - closed, 1s);
  // The worker is told to stop and ends without a release of the held answer.
  EXPECT_TRUE(run.WorkerDone());
}

TEST_F(ReportDialog, ProgressTurnsByteCountsIntoWholePercent) {
  Report report = WriteReport("progress");
  DialogRun run(report);
  struct Case {
    double total, now;
    int pos;
  } cases[] = {{1000, 500, 50}, {1000, 999, 99}, {1000, 1000, 100}, {0, 0, 0}, {1000, 1, 0}, {3, 2, 66}};
  for (const Case& c : cases) {
    ::SendMessageW(run.Dlg().m_progress.GetSafeHwnd(), PBM_SETPOS, 37, 0);
    // Called on a thread of its own, as the worker does.
    std::thread([&] { run.Dlg().OnProgress(c.total, c.now); }).join();
    EXPECT_EQ(run.ProgressPos(), c.pos) << c.now << " of " << c.total;
  }
}


// The dialog at a device scale, frame by frame beside the same screen at scale 1.
struct Frame {
  int scale = 1, width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The presented picture, read until the first column and row outside it.
Frame Capture(HWND h, int scale) {
  Frame f;
  f.scale = scale;
  while (bp::headless::Pixel(h, f.width, 12 * scale) != CLR_INVALID) ++f.width;
  while (bp::headless::Pixel(h, 12 * scale, f.height) != CLR_INVALID) ++f.height;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.pixels.push_back(bp::headless::Pixel(h, x, y));
  return f;
}

// Sets the headless scale for the windows made in its life.
struct ScaleScope {
  explicit ScaleScope(int k) { bp::headless::SetScale(k); }
  ~ScaleScope() { bp::headless::SetScale(1); }
};

// Where text is drawn (logical): the only places where a scaled frame may differ from its
// scale-1 frame by more than the enlargement of each pixel.
using TextBoxes = std::vector<RECT>;
const TextBoxes kFirstScreenText = {{30, 70, 330, 92}, {30, 100, 370, 180}, {150, 210, 250, 242}};
const TextBoxes kFailedText = {{40, 110, 360, 126}, {150, 210, 250, 242}};

// Device pixels outside the text boxes that are not their logical pixel at scale 1 (region
// cut-outs included: CLR_INVALID must match too).
int SkinMismatches(const Frame& one, const Frame& k, const TextBoxes& text) {
  int n = 0;
  for (int y = 0; y < k.height; ++y)
    for (int x = 0; x < k.width; ++x) {
      const int lx = x / k.scale, ly = y / k.scale;
      bool inText = false;
      for (const RECT& r : text) inText = inText || (lx >= r.left && lx < r.right && ly >= r.top && ly < r.bottom);
      if (!inText) n += k.At(x, y) != one.At(lx, ly);
    }
  return n;
}

TEST_F(ReportDialog, AtScaleTwoTheWholeDialogDoublesWithFinerTextAndClicksMapBack) {
  std::vector<Frame> first, failed;
  for (int k : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(k));
    ReportPeer::Get().Reset();
    ScaleScope scope(k);
    Report report = WriteReport("scale" + std::to_string(k));
    ReportPeer::Get().ScriptUpload(testpeer::Answer(200, kRefused));
    DialogRun run(report);
    HWND h = run.Hwnd();
    RECT rc{};
    run.Run([&] { ::GetWindowRect(h, &rc); });
    EXPECT_EQ(rc.right - rc.left, 382) << "the program keeps its logical size";
    EXPECT_EQ(rc.bottom - rc.top, 262);
    first.push_back(Capture(h, k));
    EXPECT_EQ(first.back().width, 382 * k);
    EXPECT_EQ(first.back().height, 262 * k);
    EXPECT_TRUE(IsBlueBand(bp::headless::Pixel(h, 100 * k, 5 * k))) << "caption band";
    EXPECT_TRUE(IsBlueBand(bp::headless::Pixel(h, 352 * k, 3 * k))) << "close button";
    EXPECT_GT(GetRValue(bp::headless::Pixel(h, 365 * k, 18 * k)), 200) << "white cross of the close button";
    EXPECT_EQ(bp::headless::Pixel(h, 160 * k, 225 * k), RGB(61, 200, 38)) << "green face of the send button";
    bp::headless::SavePng(h, bp::headless::ArtifactPath("app-scale" + std::to_string(k) + ".png"));

    // Device (k x, k y) of the screen is the logical (x, y): a click on the green button sends.
    bp::headless::Click(k * (rc.left + 200), k * (rc.top + 225));
    run.Settle();
    ASSERT_TRUE(WaitForRequests("POST", 1)) << "the click did not reach the send button";
    // After the refusal no worker moves the bar any more: set it to 50% and look.
    for (int i = 0; i < 500 && run.MessageText() != u"发送失败！"; ++i) std::this_thread::sleep_for(10ms);
    run.Settle();
    ASSERT_EQ(run.MessageText(), u"发送失败！");
    run.Run([&] { run.Dlg().m_progress.SetPos(50); });
    run.Settle();
    ASSERT_EQ(run.ProgressPos(), 50);
    failed.push_back(Capture(h, k));
    bp::headless::SavePng(h, bp::headless::ArtifactPath("app-scale" + std::to_string(k) + "-failed-50.png"));
  }
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(SkinMismatches(first[0], first[1], kFirstScreenText), 0)
      << "skin, buttons and region are the scale-1 pixels enlarged";
  EXPECT_EQ(SkinMismatches(failed[0], failed[1], kFailedText), 0) << "the bar at 50% likewise";

  // The fill at 50% ends in the same logical column at both scales.
  auto lastFilled = [](const Frame& f) {
    int last = -1;
    for (int x = 35 * f.scale; x < 365 * f.scale; ++x) {
      const COLORREF c = f.At(x, 130 * f.scale);
      if (GetBValue(c) > 200 && GetRValue(c) < 100) last = x;
    }
    return last;
  };
  const int end1 = lastFilled(failed[0]), end2 = lastFilled(failed[1]);
  EXPECT_GT(end1, 35 + 100);
  EXPECT_LT(end1, 365 - 100);
  EXPECT_EQ(end2, 2 * end1 + 1);

  // Text: the scaled frame holds about four times the ink of scale 1 in the text boxes (glyphs
  // twice as tall and wide), and its 2 x 2 blocks are not uniform (not pixel-doubled).
  int ink1 = 0;
  for (int y = 70; y < 180; ++y)
    for (int x = 30; x < 370; ++x) ink1 += IsGreyInk(first[0].At(x, y));
  int inkAll = 0;
  for (int y = 70 * 2; y < 180 * 2; ++y)
    for (int x = 30 * 2; x < 370 * 2; ++x) inkAll += IsGreyInk(first[1].At(x, y));
  EXPECT_GT(inkAll, 3 * ink1) << "scale 1: " << ink1;
  int ink = 0, mixed = 0;
  const Frame& f = first[1];
  for (int y = 70 * 2; y < 180 * 2; y += 2)
    for (int x = 30 * 2; x < 370 * 2; x += 2) {
      const COLORREF a = f.At(x, y);
      ink += IsGreyInk(a);
      mixed += a != f.At(x + 1, y) || a != f.At(x, y + 1) || a != f.At(x + 1, y + 1);
    }
  EXPECT_GT(ink, 100);
  EXPECT_GT(mixed, ink / 4) << "text is rasterised at the device size, not pixel-doubled";
}

}  // namespace
