// A preload library for running Nestopia under Xvfb: Xvfb reports a display refresh rate of
// 0 Hz, by which Nestopia 1.52 divides (a floating-point exception at start). This library
// stands in front of SDL2's two display mode queries and reports 60 Hz whenever SDL says 0.
// It declares SDL's display mode itself, as SDL 2's stable ABI lays it out, so that building
// it needs no SDL headers.

#include <dlfcn.h>

#include <cstdint>

namespace {

struct SdlDisplayMode {
  std::uint32_t format;
  int w;
  int h;
  int refresh_rate;
  void* driverdata;
};

using DisplayModeQuery = int (*)(int, SdlDisplayMode*);

int WithRate(const char* name, int display, SdlDisplayMode* mode) {
  const auto next = reinterpret_cast<DisplayModeQuery>(dlsym(RTLD_NEXT, name));
  if (next == nullptr) return -1;
  const int result = next(display, mode);
  if (result == 0 && mode != nullptr && mode->refresh_rate == 0) mode->refresh_rate = 60;
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int SDL_GetCurrentDisplayMode(int display, SdlDisplayMode* mode) {
  return WithRate("SDL_GetCurrentDisplayMode", display, mode);
}

__attribute__((visibility("default"))) int SDL_GetDesktopDisplayMode(int display, SdlDisplayMode* mode) {
  return WithRate("SDL_GetDesktopDisplayMode", display, mode);
}
}
