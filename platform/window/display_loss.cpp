// Losing the display: when the X server goes away, Xlib reports it from inside whatever
// call noticed it and ends the program with exit(), which runs the static destructors
// while the rest of the program (the sound device's thread among it) still works. A
// handler of our own in its place lets the game keep its data first, as a close does,
// and then ends the process at once, without tearing anything down under running code.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {
namespace {

// Xlib's handler type, with the display left opaque.
using IoErrorHandler = int (*)(void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

std::function<void()>& LostHandler() {
  static std::function<void()> handler;
  return handler;
}

// Xlib's entry point, from the library SDL loaded; null when it loaded none.
SetIoErrorHandler FindSetter() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return nullptr;
  auto setter = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  // SDL keeps the library loaded.
  dlclose(xlib);
  return setter;
}

int OnDisplayLost(void*) {
  static bool ending = false;
  // What the handler does may reach the display again: the second report ends at once.
  if (!ending) {
    ending = true;
    static const char kMessage[] = "The connection to the display is lost: the program ends.\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    if (LostHandler()) LostHandler()();
  }
  _exit(1);
}

}  // namespace

namespace detail {

void WatchDisplayConnection(bool watch) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  if (SetIoErrorHandler setter = FindSetter()) setter(watch ? &OnDisplayLost : nullptr);
}

}  // namespace detail

void SetDisplayLostHandler(std::function<void()> handler) {
  LostHandler() = std::move(handler);
}

}  // namespace velmora::platform
