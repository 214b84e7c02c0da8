// PNG output of presented pictures is for a person to look at.
#include "platform/backend/headless/headless.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/scale.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/windows.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace bp::headless {
namespace {

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> mask;  // 1 inside the window region
  int presents = 0;
};

class HeadlessBackend final : public bp::user::Backend {
 public:
  const char* Name() const override { return "headless"; }
  std::uint64_t Now() override { return clock.load(); }
  bool RealTime() const override { return false; }
  bool HasScreen() const override { return !unseen.load(); }
  RECT ScreenRect() override { return Logical(RECT{0, 0, 1920, 1080}); }
  RECT WorkArea() override {
    std::lock_guard<std::mutex> g(lock);
    return Logical(workArea);
  }
  int Scale() override { return scale.load(); }
  void WindowDestroyed(HWND h) override {
    std::lock_guard<std::mutex> g(lock);
    frames.erase(h);
  }
  void Present(HWND h, const bp::gdi::Surface& s) override {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(h, region);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 1);
    // The region is logical: each of its pixels covers k x k of the picture.
    const int k = s.scale > 1 ? s.scale : 1;
    RECT box{};
    GetRgnBox(region, &box);
    bool whole = kind == SIMPLEREGION && box.left <= 0 && box.top <= 0 && box.right * k >= s.width && box.bottom * k >= s.height;
    if (kind != ERROR && !whole)
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
          mask[static_cast<std::size_t>(y) * s.width + x] = PtInRegion(region, x / k, y / k) ? 1 : 0;
    DeleteObject(region);
    std::lock_guard<std::mutex> g(lock);
    Frame& f = frames[h];
    f.width = s.width;
    f.height = s.height;
    f.pixels = s.pixels;
    f.mask = std::move(mask);
    f.presents++;
  }

  RECT Logical(const RECT& r) const {
    const int k = scale.load();
    return RECT{r.left / k, r.top / k, r.right / k, r.bottom / k};
  }

  std::atomic<std::uint64_t> clock{1000};
  std::atomic<bool> unseen{false};
  // Tests choose the scale; the desktop's own settings never reach a headless run.
  std::atomic<int> scale{bp::backend::ChooseScale({std::getenv("BUGPOST_SCALE")})};
  std::mutex lock;
  RECT workArea{0, 0, 1920, 1040};
  POINT pointer{0, 0};
  std::unordered_map<HWND, Frame> frames;
};

std::shared_ptr<HeadlessBackend> Shared() {
  static auto* b = new std::shared_ptr<HeadlessBackend>(std::make_shared<HeadlessBackend>());
  return *b;
}

HeadlessBackend& B() { return *Shared(); }

HWND Search(HWND h, const std::u16string& cls) {
  WCHAR name[256];
  GetClassNameW(h, name, 256);
  if (name == cls) return h;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND r = Search(c, cls)) return r;
  return nullptr;
}

POINT Pointer() {
  std::lock_guard<std::mutex> g(B().lock);
  return B().pointer;
}

// A device point of the screen in the window layer's logical units.
POINT Logical(POINT p) {
  const int k = B().scale.load();
  auto down = [k](int v) { return v >= 0 ? v / k : -((-v + k - 1) / k); };  // rounds towards -inf
  return POINT{down(p.x), down(p.y)};
}

}  // namespace

std::shared_ptr<bp::user::Backend> Instance() { return Shared(); }

void SetUnseen(bool unseen) { B().unseen = unseen; }

void Use() {
  B().unseen = false;
  if (bp::user::ExistingBackend() != Shared()) bp::user::SetBackend(Shared());
}

void SetWorkArea(const RECT& workArea) {
  auto& b = B();
  std::lock_guard<std::mutex> g(b.lock);
  b.workArea = workArea;
}

void SetScale(int scale) { B().scale = scale < 1 ? 1 : scale > 8 ? 8 : scale; }

void MovePointer(int x, int y) {
  {
    std::lock_guard<std::mutex> g(B().lock);
    B().pointer = POINT{x, y};
  }
  bp::user::InputPointerMove(Logical(POINT{x, y}));
}

void ButtonDown() {
  bp::user::InputButton(0, true, Logical(Pointer()));
}

void ButtonUp() {
  bp::user::InputButton(0, false, Logical(Pointer()));
}

void Click(int x, int y) {
  MovePointer(x, y);
  ButtonDown();
  ButtonUp();
}

void KeyDown(UINT vk) {
  bp::user::InputKey(vk, true);
}

void KeyUp(UINT vk) {
  bp::user::InputKey(vk, false);
}

void PressKey(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

std::uint64_t Now() { return B().clock.load(); }

void AdvanceClock(std::uint64_t ms) {
  B().clock += ms;
  bp::user::WakeAllThreads();
}

bool WaitIdle(int timeoutMs) {
  return bp::user::WaitAllIdle(timeoutMs);
}

COLORREF Pixel(HWND topLevel, int x, int y) {
  auto& b = B();
  std::lock_guard<std::mutex> g(b.lock);
  auto it = b.frames.find(topLevel);
  if (it == b.frames.end()) return CLR_INVALID;
  const Frame& f = it->second;
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return CLR_INVALID;
  std::size_t i = static_cast<std::size_t>(y) * f.width + x;
  if (!f.mask[i]) return CLR_INVALID;
  std::uint32_t p = f.pixels[i];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int PresentCount(HWND topLevel) {
  auto& b = B();
  std::lock_guard<std::mutex> g(b.lock);
  auto it = b.frames.find(topLevel);
  return it == b.frames.end() ? 0 : it->second.presents;
}

std::string ArtifactPath(const std::string& fileName) {
  const char* dir = std::getenv("BUGPOST_ARTIFACTS");
  std::string base = dir && *dir ? dir : ".";
  return base + "/" + fileName;
}

HWND FindWindowByClass(const WCHAR* className) {
  for (HWND t : bp::user::TopLevelWindows())
    if (HWND r = Search(t, className)) return r;
  return nullptr;
}

HWND FindChild(HWND parent, int id) { return GetDlgItem(parent, id); }

int CursorId() { return bp::user::SystemCursorId(bp::user::CurrentCursor()); }

bool SavePng(HWND topLevel, const std::string& path) {
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  {
    auto& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    auto it = b.frames.find(topLevel);
    if (it == b.frames.end()) return false;
    const Frame& f = it->second;
    w = f.width;
    h = f.height;
    rgba.resize(f.pixels.size() * 4);
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
      rgba[i * 4 + 0] = static_cast<unsigned char>(f.pixels[i] >> 16);
      rgba[i * 4 + 1] = static_cast<unsigned char>(f.pixels[i] >> 8);
      rgba[i * 4 + 2] = static_cast<unsigned char>(f.pixels[i]);
      rgba[i * 4 + 3] = f.mask[i] ? 255 : 0;
    }
  }
  return w > 0 && h > 0 && stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace bp::headless
