/*
 * Converts both texts from the game's character set to UTF-8, then hands them to a sink installed
 * for tests, else to SDL's simple message box when a display can show it, else to stderr. The sink
 * is one global pointer. Every path returns IDOK, so a caller cannot tell which way the box went.
 */
#include "platform/messagebox/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/charset/charset.h"
#include "platform/window/sdl_window_access.h"

namespace velmora::platform {
namespace {

MessageBoxSink* g_sink = nullptr;

// SDL's offscreen and dummy drivers mean that nobody is looking at a screen.
bool DisplayCanShowBoxes() {
  // Before SDL's video is up, the driver SDL would pick is read from the SDL_VIDEODRIVER
  // environment variable. When no driver is named either way, a display counts as present.
  const char* driver =
      SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
  return !(driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
}

Uint32 SdlBoxKind(uint32_t flags) {
  // Only the masked bits are compared with the MB_ICON values; MB_OK and other bits drop out, and
  // an unmatched icon gives an information box.
  switch (flags & 0xF0u) {
    case MB_ICONERROR:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
      return SDL_MESSAGEBOX_WARNING;
    default:
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

int32_t ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                       uint32_t flags) {
  std::string utf8Text = GameTextToUtf8(text);
  std::string utf8Caption = GameTextToUtf8(caption);
  if (g_sink) {
    g_sink->Show(owner, utf8Text, utf8Caption, flags);
    return IDOK;
  }
  // When SDL fails to show the box (a nonzero result), the text falls through to stderr.
  if (DisplayCanShowBoxes() && SDL_ShowSimpleMessageBox(SdlBoxKind(flags), utf8Caption.c_str(),
                                                        utf8Text.c_str(), GetSdlWindow(owner)) == 0)
    return IDOK;
  if (utf8Caption.empty())
    std::fprintf(stderr, "%s\n", utf8Text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
  std::fflush(stderr);
  return IDOK;
}

void SetMessageBoxSink(MessageBoxSink* sink) {
  g_sink = sink;
}

}  // namespace velmora::platform
