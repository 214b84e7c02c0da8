// The SDL2 backend: a borderless native window per top-level window, its hit test driven by
// WM_NCHITTEST (caption drag and edge resize), system cursors, icons, minimise, tooltip popups,
// the window region as X11 shape, and the composed surface presented after each paint cycle.
// SDL is used from the one thread that runs the windows, the thread that chose the backend and
// so started SDL; the window layer lets it read events while that thread waits for messages.
#include "platform/backend/sdl/sdl_backend.h"

#include <sys/stat.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/utf.h"
#include "platform/backend/scale.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/backend.h"
#include "platform/win32/windows.h"

namespace bp::sdl {
namespace {

std::string Utf8(const std::u16string& s) { return bp::codec::ToUtf8(s, bp::codec::LoneSurrogate::kReplace); }

// The keys the window layer acts on (dialog keys, the button's space, Alt+F4, Tab's shift).
UINT VirtualKey(SDL_Keycode k) {
  static constexpr std::pair<SDL_Keycode, UINT> kKeys[] = {
      {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
      {SDLK_TAB, VK_TAB},       {SDLK_F4, VK_F4},           {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_LALT, VK_MENU},     {SDLK_RALT, VK_MENU},
  };
  for (const auto& [sdl, vk] : kKeys)
    if (sdl == k) return vk;
  return 0;
}

// The cursors the window layer sets: the arrow, the hand and the four resize arrows.
SDL_SystemCursor SdlCursor(int id) {
  switch (id) {
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The X11 display and window behind an SDL window; false on other displays.
bool X11Of(SDL_Window* window, Display** display, ::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

// SDL writes X11's WM_NAME in the locale's encoding, which mangles Chinese under the C locale
// a crash leaves us in; compound text (ICCCM's own choice) carries it whatever the locale.
void SetTitle(SDL_Window* window, const std::string& utf8) {
  SDL_SetWindowTitle(window, utf8.c_str());
  Display* display;
  ::Window xwindow;
  if (!X11Of(window, &display, &xwindow)) return;
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty prop{};
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &prop) < Success &&
      Xutf8TextListToTextProperty(display, list, 1, XUTF8StringStyle, &prop) < Success)
    return;
  XSetWMName(display, xwindow, &prop);
  XFree(prop.value);
  XFlush(display);
}

void SetIcon(SDL_Window* window, HWND h) {
  HICON icon = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
  int w = 0, hh = 0;
  std::vector<std::uint32_t> argb;
  if (!icon || !bp::gdi::GetIconPixels(icon, 48, &w, &hh, &argb) || w <= 0 || hh <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, hh, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

bool IsTooltip(HWND h) {
  DWORD ex = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  return (ex & WS_EX_NOACTIVATE) && (ex & WS_EX_TOOLWINDOW);
}

// Each native window carries its window's handle under this name.
constexpr char kHwnd[] = "bugpost.hwnd";

HWND WindowOf(SDL_Window* window) { return window ? static_cast<HWND>(SDL_GetWindowData(window, kHwnd)) : nullptr; }
HWND ByEvent(Uint32 windowId) { return WindowOf(SDL_GetWindowFromID(windowId)); }

class SdlBackend final : public bp::user::Backend {
 public:
  // `hidpi`: SDL's units are logical pixels and the surface's buffer is at the output's scale
  // (Wayland); otherwise they are device pixels.
  SdlBackend(int scale, bool hidpi) : m_scale(scale < 1 ? 1 : scale), m_unit(hidpi ? 1 : m_scale) {}
  ~SdlBackend() override = default;  // the process ends with SDL still up; nothing to tear down

  RECT WorkArea() override {
    SDL_Rect r{0, 0, 1920, 1040};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
    return RECT{Down(r.x), Down(r.y), Down(r.x + r.w), Down(r.y + r.h)};
  }
  int Scale() override { return m_scale; }

  // A native window lives while its window is shown: X11 places a window where it is created,
  // but drops moves of unmapped windows, so a window shown again (a tooltip at its new place)
  // gets a new one.
  void WindowChanged(HWND h, Change change) override {
    if (!OnSdlThread()) return;
    Native* n = Lookup(h);
    if (change == Change::kShown) return Show(h, n);
    if (!n) return;
    RECT r;
    switch (change) {
      case Change::kDestroyed: Destroy(h); break;
      case Change::kMoved:
        GetWindowRect(h, &r);
        SDL_SetWindowPosition(n->window, Device(r.left), Device(r.top));
        SDL_SetWindowSize(n->window, Device(std::max<int>(1, r.right - r.left)), Device(std::max<int>(1, r.bottom - r.top)));
        break;
      case Change::kMinimized: SDL_MinimizeWindow(n->window); break;
      case Change::kRestored: SDL_RestoreWindow(n->window); break;
      case Change::kText: SetTitle(n->window, Utf8(bp::user::NativeTitle(h))); break;
      case Change::kIcon: SetIcon(n->window, h); break;
      case Change::kRegion: SetShape(n->window, h); break;
      default: break;
    }
  }

  void Present(HWND h, const bp::gdi::Surface& s) override {
    Native* n = Lookup(h);
    if (!n || s.width <= 0 || s.height <= 0) return;
    int ww = 0, wh = 0, sw = s.width / m_scale * m_unit, sh = s.height / m_scale * m_unit;
    SDL_GetWindowSize(n->window, &ww, &wh);
    if (ww != sw || wh != sh) SDL_SetWindowSize(n->window, sw, sh);
    if (n->renderer && PresentRendered(*n, s)) return;
    SDL_Surface* target = SDL_GetWindowSurface(n->window);
    if (!target) {
      // A dialog that can never be drawn would wait unseen for ever; end as without a display,
      // the report left where it is.
      if (!m_presented) {
        std::fprintf(stderr, "bugpost: the window cannot be shown (%s)\n", SDL_GetError());
        std::fflush(stderr);
        std::_Exit(1);
      }
      return;
    }
    m_presented = true;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(s.pixels.data()), s.width,
                                                          s.height, 32, s.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!src) return;
    // A logical window's surface (no renderer to be had) takes the picture reduced.
    if (m_unit == m_scale)
      SDL_BlitSurface(src, nullptr, target, nullptr);
    else
      SDL_BlitScaled(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(n->window);
  }

  // The window layer captures the pointer only while a button is held, when SDL captures it
  // by itself.
  void Pump() override {
    if (!OnSdlThread()) return;
    if (int id = bp::user::CurrentCursorId(); id != m_cursor) {
      m_cursor = id;
      SDL_Cursor*& cursor = m_cursors[SdlCursor(id)];
      if (!cursor) cursor = SDL_CreateSystemCursor(SdlCursor(id));
      if (cursor) SDL_SetCursor(cursor);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
  }

 private:
  struct Native {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // the surface at device pixels on a logical window
    SDL_Texture* texture = nullptr;
  };

  void Destroy(HWND h) {
    auto it = m_windows.find(h);
    if (it == m_windows.end()) return;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
    SDL_DestroyWindow(it->second.window);
    m_windows.erase(it);
  }

  void Show(HWND h, Native* n) {
    if (!IsWindowVisible(h)) return Destroy(h);
    // SDL cannot place a popup beside its window on Wayland (the compositor drops the
    // connection), so tooltips stay in the window layer there.
    if (!n && m_wayland && IsTooltip(h)) return;
    if (!n && !(n = CreateNative(h))) return;
    SDL_ShowWindow(n->window);
    if (!IsTooltip(h)) SDL_RaiseWindow(n->window);
  }

  // The region becomes the window's X11 shape, one rectangle per run of pixels inside it
  // (SDL's own shaped windows misplace themselves on X11). Other displays keep the rectangle.
  void SetShape(SDL_Window* window, HWND h) {
    Display* display;
    ::Window xwindow;
    int event = 0, error = 0;
    if (!X11Of(window, &display, &xwindow) || !XShapeQueryExtension(display, &event, &error)) return;
    if (const auto runs = bp::user::RegionRuns(h, m_scale)) {
      std::vector<XRectangle> rects;
      for (const RECT& r : *runs)
        rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                   static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
      XShapeCombineRectangles(display, xwindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, YXBanded);
    } else {
      XShapeCombineMask(display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
    }
    XFlush(display);
  }

  // SDL's window surface has the window's logical size; the surface reaches the screen at
  // device resolution through a texture of its own size instead.
  bool PresentRendered(Native& n, const bp::gdi::Surface& s) {
    int tw = 0, th = 0;
    if (n.texture && (SDL_QueryTexture(n.texture, nullptr, nullptr, &tw, &th) != 0 || tw != s.width || th != s.height)) {
      SDL_DestroyTexture(n.texture);
      n.texture = nullptr;
    }
    if (!n.texture)
      n.texture = SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
    if (!n.texture || SDL_UpdateTexture(n.texture, nullptr, s.pixels.data(), s.width * 4) != 0 ||
        SDL_RenderCopy(n.renderer, n.texture, nullptr, nullptr) != 0)
      return false;
    SDL_RenderPresent(n.renderer);
    m_presented = true;
    return true;
  }

  bool OnSdlThread() const { return std::this_thread::get_id() == m_thread; }

  Native* Lookup(HWND h) {
    if (!OnSdlThread()) return nullptr;
    auto it = m_windows.find(h);
    return it == m_windows.end() ? nullptr : &it->second;
  }

  Native* CreateNative(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    bool tooltip = IsTooltip(h);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (tooltip) flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    if (m_unit != m_scale) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    int w = std::max<int>(1, r.right - r.left), hh = std::max<int>(1, r.bottom - r.top);
    std::string title = Utf8(bp::user::NativeTitle(h));
    SDL_Window* win = SDL_CreateWindow(title.c_str(), Device(r.left), Device(r.top), Device(w), Device(hh), flags);
    if (!win) return nullptr;
    SetTitle(win, title);
    SDL_SetWindowData(win, kHwnd, h);
    Native& n = m_windows[h];
    n.window = win;
    if (m_unit != m_scale) n.renderer = SDL_CreateRenderer(win, -1, 0);
    if (!tooltip) SDL_SetWindowHitTest(win, &SdlBackend::HitTest, this);
    SetIcon(win, h);
    SetShape(win, h);
    bp::user::NativeChanged(h, bp::user::NativeEvent::kExposed);
    return &n;
  }

  // A native window's point (device pixels) in the window layer's screen coordinates.
  POINT ToScreen(HWND h, int x, int y) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{r.left + Down(x), r.top + Down(y)};
  }
  // Logical pixels to SDL's units and back.
  int Device(int v) const { return static_cast<int>(std::clamp(1LL * v * m_unit, -(1LL << 30), 1LL << 30)); }
  int Down(int v) const { return v >= 0 ? v / m_unit : -((-v + m_unit - 1) / m_unit); }

  void Handle(const SDL_Event& e) {
    using bp::user::NativeEvent;
    static constexpr std::pair<Uint8, NativeEvent> kWindowEvents[] = {
        {SDL_WINDOWEVENT_MOVED, NativeEvent::kMoved},         {SDL_WINDOWEVENT_SIZE_CHANGED, NativeEvent::kResized},
        {SDL_WINDOWEVENT_MINIMIZED, NativeEvent::kMinimized}, {SDL_WINDOWEVENT_RESTORED, NativeEvent::kRestored},
        {SDL_WINDOWEVENT_EXPOSED, NativeEvent::kExposed},     {SDL_WINDOWEVENT_CLOSE, NativeEvent::kCloseRequested},
    };
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (HWND h = ByEvent(e.motion.windowID)) bp::user::InputPointerMove(ToScreen(h, e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        if (HWND h = ByEvent(e.button.windowID))
          bp::user::InputButton(b, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(h, e.button.x, e.button.y));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (UINT vk = VirtualKey(e.key.keysym.sym)) bp::user::InputKey(vk, e.type == SDL_KEYDOWN);
        break;
      case SDL_WINDOWEVENT:
        if (HWND h = ByEvent(e.window.windowID)) {
          // Out of every window: the window that tracks the pointer hears it left.
          if (e.window.event == SDL_WINDOWEVENT_LEAVE) bp::user::InputPointerMove(POINT{-32000, -32000});
          for (const auto& [sdl, event] : kWindowEvents)
            if (sdl == e.window.event) bp::user::NativeChanged(h, event, POINT{Down(e.window.data1), Down(e.window.data2)});
        }
        break;
      default: break;
    }
  }

  static SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* area, void* data) {
    // HTLEFT to HTBOTTOMRIGHT, in the order of their codes.
    static constexpr SDL_HitTestResult kEdges[] = {
        SDL_HITTEST_RESIZE_LEFT,     SDL_HITTEST_RESIZE_RIGHT,  SDL_HITTEST_RESIZE_TOP,        SDL_HITTEST_RESIZE_TOPLEFT,
        SDL_HITTEST_RESIZE_TOPRIGHT, SDL_HITTEST_RESIZE_BOTTOM, SDL_HITTEST_RESIZE_BOTTOMLEFT, SDL_HITTEST_RESIZE_BOTTOMRIGHT,
    };
    HWND h = WindowOf(win);
    if (!h) return SDL_HITTEST_NORMAL;
    const LRESULT hit = bp::user::HitTestAt(h, static_cast<SdlBackend*>(data)->ToScreen(h, area->x, area->y));
    if (hit == HTCAPTION) return SDL_HITTEST_DRAGGABLE;
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? kEdges[hit - HTLEFT] : SDL_HITTEST_NORMAL;
  }

  const bool m_wayland = std::string(SDL_GetCurrentVideoDriver()) == "wayland";
  bool m_presented = false;  // some window has been drawn on the screen
  const int m_scale;
  const int m_unit;  // SDL's units per logical pixel
  const std::thread::id m_thread = std::this_thread::get_id();  // the one that started SDL
  int m_cursor = 0;  // the system cursor number shown, 0 before any was set
  std::unordered_map<HWND, Native> m_windows;
  std::unordered_map<int, SDL_Cursor*> m_cursors;
};

// The X resource database is read on a connection of our own: SDL keeps its display to itself
// until a window exists.
int DesktopScale(const std::string& driver, int outputScale) {
  std::string resources;
  if (driver == "x11")
    if (Display* d = XOpenDisplay(nullptr)) {
      if (const char* r = XResourceManagerString(d)) resources = r;
      XCloseDisplay(d);
    }
  return bp::backend::ChooseScale({std::getenv("BUGPOST_SCALE"), outputScale, std::getenv("GDK_SCALE"),
                                   resources.empty() ? nullptr : resources.c_str()});
}

}  // namespace

// Without a session bus libdbus would start one of its own for SDL (autolaunch), which outlives
// us. A bus the session already has is used; otherwise none.
static void KeepDbusFromAutolaunching() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

std::shared_ptr<bp::user::Backend> CreateBackend() {
  // X11 wherever it is there, XWayland included: windows are placed where we put them and
  // shaped by their region. Native Wayland only without it, and only once the compositor is
  // known to be able to show and drive a window.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string driver;
  int outputScale = 0;
  if (x11 && *x11) {
    driver = "x11";
  } else if (wayland && *wayland) {
    std::string missing = ProbeWayland(5000, &outputScale);
    if (!missing.empty()) {
      std::fprintf(stderr, "bugpost: %s\n", missing.c_str());
      return nullptr;
    }
    driver = "wayland";
  } else {
    return nullptr;
  }
  KeepDbusFromAutolaunching();
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The first click on a window that is not focused still reaches it (a crash dialog pops up
  // while the user works elsewhere).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Our windows are borderless: no decoration library.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  // On X11, window surfaces straight on the display's framebuffer: a renderer behind them would
  // make SDL create the native window again (losing its shape). Wayland has no such
  // framebuffer; there SDL's renderer carries the surface, or nothing is ever shown.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, driver == "x11" ? "0" : "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  // SDL falls back to drivers that show nothing (offscreen, dummy); those are no display.
  const char* current = SDL_GetCurrentVideoDriver();
  if (!current || driver != current) {
    SDL_Quit();
    return nullptr;
  }
  // At the output's own scale the buffer is drawn at device pixels for a window of logical size;
  // any other scale is drawn at that scale and the compositor enlarges it by the output's.
  int scale = DesktopScale(driver, outputScale);
  return std::make_shared<SdlBackend>(scale, driver == "wayland" && scale > 1 && scale == outputScale);
}

}  // namespace bp::sdl
