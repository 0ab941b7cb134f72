/*
 * Builds SDL events by hand and pushes them onto SDL's queue, where PumpEvents turns them into
 * window messages as it does real input. Each call first runs EnsureStarted, and most name their
 * target by the SDL id of the window's record. Push stamps the event and counts any result from
 * SDL_PushEvent other than 1 as failure. A handle with no SDL window yields id 0: the pump sends
 * keys, wheel and text for it to the foreground window and posts nothing for motion or buttons,
 * while PushWindowEvent refuses it before pushing. SplitUtf8 cuts text too long for one event's
 * buffer at character boundaries.
 */
#include "platform/window/injected_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window/keyboard_map.h"
#include "platform/window/window_registry.h"

namespace velmora::platform {
namespace {

uint32_t SdlWindowId(WindowHandle window) {
  detail::WindowRecord* record = detail::Find(window);
  return record && record->sdlWindow ? SDL_GetWindowID(record->sdlWindow) : 0;
}

bool Push(SDL_Event& event) {
  event.common.timestamp = SDL_GetTicks();
  // SDL_PushEvent returns 1 when the event is queued, 0 when a filter dropped it and a negative
  // value on error; any result but 1 counts as failure.
  return SDL_PushEvent(&event) != 1;
}

}  // namespace

bool PushKeyEvent(WindowHandle window, int32_t virtualKey, bool down) {
  if (detail::EnsureStarted()) return true;
  SDL_Keycode keycode = SDLK_UNKNOWN;
  SDL_Scancode scancode = detail::ScancodeFromVirtualKey(virtualKey, &keycode);
  // A virtual key the keyboard map cannot place fails here instead of pushing an unknown scancode.
  if (scancode == SDL_SCANCODE_UNKNOWN) return true;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  // A null window is resolved to the foreground now; if that is null too, the id is 0 and the pump
  // tries the foreground again when it reads the event.
  event.key.windowID = SdlWindowId(window ? window : detail::State().foreground);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  return Push(event);
}

bool PushMouseMotion(WindowHandle window, int32_t x, int32_t y) {
  if (detail::EnsureStarted()) return true;
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SdlWindowId(window);
  event.motion.x = x;
  event.motion.y = y;
  return Push(event);
}

bool PushMouseButton(WindowHandle window, int32_t virtualKey, bool down, int32_t x, int32_t y) {
  if (detail::EnsureStarted()) return true;
  // The X buttons have no mapping here and fail.
  Uint8 button = virtualKey == VK_LBUTTON   ? SDL_BUTTON_LEFT
                 : virtualKey == VK_RBUTTON ? SDL_BUTTON_RIGHT
                 : virtualKey == VK_MBUTTON ? SDL_BUTTON_MIDDLE
                                            : 0;
  if (!button) return true;
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SdlWindowId(window);
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return Push(event);
}

bool PushMouseWheel(WindowHandle window, float notches) {
  if (detail::EnsureStarted()) return true;
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = SdlWindowId(window);
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.preciseY = notches;
  // The integer field truncates (1.5 gives 1, 0.5 gives 0); the pump reads only preciseY.
  event.wheel.y = static_cast<Sint32>(notches);
  return Push(event);
}

bool PushWindowEvent(WindowHandle window, WindowEventKind kind, int32_t data1, int32_t data2) {
  if (detail::EnsureStarted()) return true;
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SdlWindowId(window);
  // Window events need a real SDL window and fail on id 0.
  if (!event.window.windowID) return true;
  switch (kind) {
    case WindowEventKind::kClose:
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
    case WindowEventKind::kFocusGained:
      event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowEventKind::kFocusLost:
      event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowEventKind::kSizeChanged:
      event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      break;
    case WindowEventKind::kMaximized:
      event.window.event = SDL_WINDOWEVENT_MAXIMIZED;
      break;
    case WindowEventKind::kMoved:
      event.window.event = SDL_WINDOWEVENT_MOVED;
      break;
  }
  event.window.data1 = data1;
  event.window.data2 = data2;
  return Push(event);
}

namespace {

// Pieces of at most `limit` bytes that end between UTF-8 characters; one empty piece
// for an empty text.
std::vector<std::string> SplitUtf8(const std::string& text, size_t limit) {
  std::vector<std::string> pieces;
  size_t start = 0;
  do {
    size_t end = std::min(text.size(), start + limit);
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // If the whole stretch is continuation bytes, it is cut at the limit anyway so that the loop
    // still advances.
    if (end == start) end = std::min(text.size(), start + limit);
    pieces.push_back(text.substr(start, end - start));
    start = end;
  } while (start < text.size());
  return pieces;
}

}  // namespace

bool PushTextInput(WindowHandle window, const std::string& utf8Text) {
  if (detail::EnsureStarted()) return true;
  // One byte short of the buffer, so the zero left by event{} stays as the terminator.
  for (const std::string& piece : SplitUtf8(utf8Text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1)) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SdlWindowId(window ? window : detail::State().foreground);
    std::memcpy(event.text.text, piece.data(), piece.size());
    // Stops at the first failed push; pieces already pushed stay queued.
    if (Push(event)) return true;
  }
  return false;
}

bool PushTextEditing(WindowHandle window, const std::string& utf8Text) {
  if (detail::EnsureStarted()) return true;
  // A composition is one event: a longer one keeps its first whole characters.
  const std::string piece = SplitUtf8(utf8Text, SDL_TEXTEDITINGEVENT_TEXT_SIZE - 1).front();
  SDL_Event event{};
  event.type = SDL_TEXTEDITING;
  event.edit.windowID = SdlWindowId(window ? window : detail::State().foreground);
  std::memcpy(event.edit.text, piece.data(), piece.size());
  event.edit.start = static_cast<Sint32>(piece.size());
  return Push(event);
}

bool PushQuitRequest() {
  if (detail::EnsureStarted()) return true;
  SDL_Event event{};
  event.type = SDL_QUIT;
  return Push(event);
}

}  // namespace velmora::platform
