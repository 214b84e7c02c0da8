// PNG output of presented pictures is for a person to look at.
#include "platform/backend/headless/headless.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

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

// One per top-level window that has presented, until it is destroyed.
struct Frame {
  bp::gdi::Surface picture;  // 0xAARRGGBB: alpha 0xFF inside the window region, else 0
  int presents = 0;
};

// The clock, unseen flag and scale are atomics; lock guards workArea and frames, which tests and
// window threads both touch.
class HeadlessBackend final : public bp::user::Backend {
 public:
  std::uint64_t Now() override { return clock.load(); }
  bool RealTime() const override { return false; }
  bool HasScreen() const override { return !unseen.load(); }
  // Integer division by the scale: at scale 2 the default becomes (0, 0, 960, 520).
  RECT WorkArea() override {
    const int k = scale.load();
    std::lock_guard<std::mutex> g(lock);
    return RECT{workArea.left / k, workArea.top / k, workArea.right / k, workArea.bottom / k};
  }
  int Scale() override { return scale.load(); }
  void WindowChanged(HWND h, Change change) override {
    std::lock_guard<std::mutex> g(lock);
    // After destruction Pixel gives CLR_INVALID and PresentCount 0, as before the first paint.
    if (change == Change::kDestroyed) frames.erase(h);
  }
  void Present(HWND h, const bp::gdi::Surface& s) override {
    // The region is logical: each of its pixels covers scale x scale of the picture.
    const auto runs = bp::user::RegionRuns(h, std::max(1, s.scale));
    std::lock_guard<std::mutex> g(lock);
    Frame& f = frames[h];
    f.picture = s;
    // With a region, every alpha is cleared and only the runs set it again; without one, the whole
    // picture is opaque.
    for (std::uint32_t& p : f.picture.pixels) p = runs ? p & 0xFFFFFF : p | 0xFF000000;
    // Runs are clipped to the picture, so a region larger than the surface writes nothing out of
    // range.
    for (const RECT& r : runs.value_or(std::vector<RECT>{}))
      for (int y = r.top; y < std::min<int>(r.bottom, s.height); ++y)
        for (int x = r.left; x < std::min<int>(r.right, s.width); ++x) f.picture.Row(y)[x] |= 0xFF000000;
    f.presents++;
  }

  std::atomic<std::uint64_t> clock{1000};
  std::atomic<bool> unseen{false};
  // Tests choose the scale; the desktop's own settings never reach a headless run.
  std::atomic<int> scale{bp::backend::ChooseScale({std::getenv("BUGPOST_SCALE")})};
  std::mutex lock;
  RECT workArea{0, 0, 1920, 1040};
  std::unordered_map<HWND, Frame> frames;
};

std::shared_ptr<HeadlessBackend> Shared() {
  // Never deleted, so the object stays valid at process exit regardless of static destruction
  // order; Instance and B share it.
  static auto* b = new std::shared_ptr<HeadlessBackend>(std::make_shared<HeadlessBackend>());
  return *b;
}

HeadlessBackend& B() { return *Shared(); }

// `read` applied to the window's last picture, under the lock; `none` before its first.
template <class T, class Read>
T ReadFrame(HWND h, T none, Read read) {
  std::lock_guard<std::mutex> g(B().lock);
  auto it = B().frames.find(h);
  return it == B().frames.end() ? none : read(it->second);
}

// Depth-first, h before its children, children in GW_HWNDNEXT order; the first match wins.
HWND Search(HWND h, const std::u16string& cls) {
  WCHAR name[256];
  GetClassNameW(h, name, 256);
  if (name == cls) return h;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND r = Search(c, cls)) return r;
  return nullptr;
}

// A device point of the screen in the window layer's logical units.
POINT Logical(POINT p) {
  const int k = B().scale.load();
  // Integer division truncates towards zero, so negatives are adjusted: with k = 2, -3 gives -2
  // rather than -1.
  auto down = [k](int v) { return v >= 0 ? v / k : -((-v + k - 1) / k); };  // rounds towards -inf
  return POINT{down(p.x), down(p.y)};
}

// The button goes down and up where the window layer last saw the pointer.
void Button(bool down) {
  POINT p;
  // The window layer's pointer position, already in logical units.
  GetCursorPos(&p);
  bp::user::InputButton(0, down, p);
}

}  // namespace

std::shared_ptr<bp::user::Backend> Instance() { return Shared(); }

void SetUnseen(bool unseen) { B().unseen = unseen; }

void Use() {
  B().unseen = false;
  // Installs only if not already installed, so an earlier backend's clock, pointer and work area
  // survive.
  if (bp::user::ExistingBackend() != Shared()) bp::user::SetBackend(Shared());
}

void SetWorkArea(const RECT& workArea) {
  auto& b = B();
  std::lock_guard<std::mutex> g(b.lock);
  b.workArea = workArea;
}

// Out-of-range values are clamped: 0 gives 1, 12 gives 8.
void SetScale(int scale) { B().scale = std::clamp(scale, 1, 8); }

// Converted from device pixels to logical units before injection.
void MovePointer(int x, int y) { bp::user::InputPointerMove(Logical(POINT{x, y})); }

void ButtonDown() { Button(true); }

void ButtonUp() { Button(false); }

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
  // The wake lets threads waiting on timers see the new time.
  B().clock += ms;
  bp::user::WakeAllThreads();
}

bool WaitIdle(int timeoutMs) {
  return bp::user::WaitAllIdle(timeoutMs);
}

COLORREF Pixel(HWND topLevel, int x, int y) {
  return ReadFrame(topLevel, CLR_INVALID, [&](const Frame& f) {
    if (x < 0 || y < 0 || x >= f.picture.width || y >= f.picture.height) return CLR_INVALID;
    const std::uint32_t p = f.picture.Row(y)[x];
    // Zero alpha, outside the region, reads as CLR_INVALID; RGB() reorders the channels into a
    // COLORREF.
    return p >> 24 ? RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) : CLR_INVALID;
  });
}

int PresentCount(HWND topLevel) {
  return ReadFrame(topLevel, 0, [](const Frame& f) { return f.presents; });
}

std::string ArtifactPath(const std::string& fileName) {
  const char* dir = std::getenv("BUGPOST_ARTIFACTS");
  // An unset or empty variable falls back to the current directory.
  std::string base = dir && *dir ? dir : ".";
  return base + "/" + fileName;
}

HWND FindWindowByClass(const WCHAR* className) {
  for (HWND t : bp::user::TopLevelWindows())
    if (HWND r = Search(t, className)) return r;
  return nullptr;
}

int CursorId() { return bp::user::CurrentCursorId(); }

bool SavePng(HWND topLevel, const std::string& path) {
  int w = 0, h = 0;
  // Reorders 0xAARRGGBB into the R, G, B, A byte order stb expects; without a frame the vector
  // stays empty and w, h stay 0.
  const std::vector<unsigned char> rgba = ReadFrame(topLevel, std::vector<unsigned char>{}, [&](const Frame& f) {
    const std::vector<std::uint32_t>& argb = f.picture.pixels;
    w = f.picture.width;
    h = f.picture.height;
    std::vector<unsigned char> out(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
      out[i * 4 + 0] = static_cast<unsigned char>(argb[i] >> 16);
      out[i * 4 + 1] = static_cast<unsigned char>(argb[i] >> 8);
      out[i * 4 + 2] = static_cast<unsigned char>(argb[i]);
      out[i * 4 + 3] = static_cast<unsigned char>(argb[i] >> 24);
    }
    return out;
  });
  // Nothing is written when no frame exists; otherwise the result is whether stb wrote the file.
  return w > 0 && h > 0 && stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace bp::headless
