#include <algorithm>
#include <cstdint>

#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {

WindowHandle GetForegroundWindow() {
  return detail::State().foreground;
}

void SetFocus(WindowHandle window) {
  detail::State().focus = detail::Find(window) ? window : nullptr;
}

WindowHandle GetFocus() {
  return detail::State().focus;
}

int16_t GetAsyncKeyState(int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  const auto& down = detail::State().keyDown;
  bool isDown = down[static_cast<size_t>(virtualKey)];
  // The generic modifier codes are down while either of their keys is.
  if (virtualKey == VK_SHIFT) isDown = down[VK_LSHIFT] || down[VK_RSHIFT];
  if (virtualKey == VK_CONTROL) isDown = down[VK_LCONTROL] || down[VK_RCONTROL];
  if (virtualKey == VK_MENU) isDown = down[VK_LMENU] || down[VK_RMENU];
  return isDown ? INT16_MIN : 0;
}

void GetCursorPosition(int32_t& x, int32_t& y) {
  x = detail::State().cursorX;
  y = detail::State().cursorY;
}

void MoveCursorAbsolute(int32_t normalizedX, int32_t normalizedY) {
  int32_t width, height;
  GetScreenSize(width, height);
  // Rounded, so that a point converted to these coordinates comes back to itself; a
  // point beyond the screen leaves the cursor on its edge, as the system's would.
  int64_t x = (static_cast<int64_t>(normalizedX) * width + 32768) >> 16;
  int64_t y = (static_cast<int64_t>(normalizedY) * height + 32768) >> 16;
  x = std::clamp<int64_t>(x, 0, std::max(width - 1, 0));
  y = std::clamp<int64_t>(y, 0, std::max(height - 1, 0));
  auto& state = detail::State();
  state.cursorX = static_cast<int32_t>(x);
  state.cursorY = static_cast<int32_t>(y);
  if (state.sdlStarted) SDL_WarpMouseGlobal(state.cursorX, state.cursorY);
}

bool AreMouseButtonsSwapped() {
  return detail::State().buttonsSwapped;
}

void SetMouseButtonsSwapped(bool swapped) {
  detail::State().buttonsSwapped = swapped;
}

}  // namespace velmora::platform
