/*
 * Keeps the process's single active backend behind a mutex and falls back to the machine's clock.
 * GetBackend picks a backend lazily: the installed one, else whatever the factory makes, else a
 * screenless one. ExistingBackend only looks, so Now can read the time before any window exists
 * without choosing a backend. The window helpers copy state under the window layer's lock.
 */
#include "platform/win32/user/backend.h"

#include <algorithm>
#include <chrono>

#include "platform/win32/user/state.h"

namespace bp::user {
namespace {

std::uint64_t MachineClock() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// What a window gets when the program installed nothing: it lives in memory, unseen.
class NoScreenBackend final : public Backend {
 public:
  bool HasScreen() const override { return false; }
};

std::mutex g_backendLock;
std::shared_ptr<Backend> g_backend;
BackendFactory g_factory = nullptr;

}  // namespace

std::uint64_t Backend::Now() { return MachineClock(); }

void SetBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard<std::mutex> g(g_backendLock);
  g_backend = std::move(backend);
}

void SetBackendFactory(BackendFactory factory) {
  std::lock_guard<std::mutex> g(g_backendLock);
  g_factory = factory;
}

std::shared_ptr<Backend> GetBackend() {
  std::lock_guard<std::mutex> g(g_backendLock);
  // The factory runs under the lock, at most until it yields a backend; a null result falls
  // through to the screenless one.
  if (!g_backend && g_factory) g_backend = g_factory();
  if (!g_backend) g_backend = std::make_shared<NoScreenBackend>();
  return g_backend;
}

std::shared_ptr<Backend> ExistingBackend() {
  std::lock_guard<std::mutex> g(g_backendLock);
  return g_backend;
}

// A reported scale of 0 becomes 1 and 16 becomes 8.
int DeviceScale() { return std::clamp(GetBackend()->Scale(), 1, 8); }

std::uint64_t Now() {
  // Asking the time never creates a backend; until one exists the machine clock answers.
  if (auto b = ExistingBackend()) return b->Now();
  return MachineClock();
}

std::vector<HWND> TopLevelWindows() {
  Guard g(Lock());
  // A copy taken under the lock, so the caller may walk it afterwards.
  return TopLevels();
}

std::u16string NativeTitle(HWND hwnd) {
  Guard g(Lock());
  Window* w = Find(hwnd);
  if (!w) return {};
  // The window's own text wins; desktopTitle answers only when that text is empty.
  return w->text.empty() ? w->desktopTitle : w->text;
}

}  // namespace bp::user
