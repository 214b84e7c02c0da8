#include "platform/backend/select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_backend.h"

namespace bp::backend {
namespace {

std::shared_ptr<bp::user::Backend> CreateDefault() {
  const char* forced = std::getenv("BUGPOST_BACKEND");
  bool display = (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) ||
                 (std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY"));
  bool wantSdl = forced ? std::strcmp(forced, "sdl") == 0 : display;
  if (wantSdl) {
    if (auto sdl = bp::sdl::CreateBackend()) return sdl;
    std::fprintf(stderr, "bugpost: no display could be opened; running without one\n");
  }
  // Headless asked for by name is a choice; headless for want of a display is not.
  bp::headless::SetUnseen(!(forced && std::strcmp(forced, "headless") == 0));
  return bp::headless::Instance();
}

}  // namespace

void InstallDefault() { bp::user::SetBackendFactory(&CreateDefault); }

}  // namespace bp::backend
