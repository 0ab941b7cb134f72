#include "platform/window/window_registry.h"

#include <vector>

#include "platform/window/window_system.h"

namespace velmora::platform {
namespace detail {

WindowSystemState& State() {
  static WindowSystemState state;
  return state;
}

bool EnsureStarted() {
  WindowSystemState& state = State();
  if (state.sdlStarted) return false;
  // The engine decides when to end: closing the last window must not make SDL post a
  // quit of its own. SIGINT and SIGTERM are counted by handlers of our own, which a
  // frame can look at while it runs (see close_request.cpp); they become a close
  // request when the queue is read.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return true;
  InstallCloseRequestHandlers();
  WatchDisplayConnection(true);
  state.sdlStarted = true;
  // Text input (and with it the input method) starts only when a text field asks.
  SDL_StopTextInput();
  return false;
}

WindowRecord* Find(WindowHandle window) {
  auto it = State().windows.find(HandleValue(window));
  return it == State().windows.end() ? nullptr : &it->second;
}

WindowHandle FindBySdlId(uint32_t sdlWindowId) {
  auto it = State().bySdlId.find(sdlWindowId);
  return it == State().bySdlId.end() ? nullptr : ToHandle(it->second);
}

bool IsDecorated(uint32_t style) {
  return (style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

FrameExtents ExtentsForStyle(uint32_t style) {
  return IsDecorated(style) ? State().decoration : FrameExtents();
}

void MeasureFrame(WindowRecord& record) {
  record.frame = ExtentsForStyle(record.style);
  if (!record.sdlWindow || !IsDecorated(record.style)) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(record.sdlWindow, &top, &left, &bottom, &right) != 0) return;
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
  record.frame = FrameExtents{left, top, right, bottom};
  WindowSystemState& state = State();
  if (!state.decorationMeasured) {
    state.decoration = record.frame;
    state.decorationMeasured = true;
  }
}

void ClientOriginOnScreen(WindowHandle window, int32_t& x, int32_t& y) {
  x = 0;
  y = 0;
  // A child lives in its parent's client area; an owned window (a dialog) on the screen.
  for (WindowRecord* record = Find(window); record;
       record = (record->style & WS_CHILD) ? Find(record->parent) : nullptr) {
    x += record->clientX;
    y += record->clientY;
  }
}

}  // namespace detail

bool InitializeWindowSystem() {
  return detail::EnsureStarted();
}

void ShutdownWindowSystem() {
  detail::WindowSystemState& state = detail::State();
  std::vector<WindowHandle> topLevel;
  for (auto& [value, record] : state.windows)
    if (!record.parent) topLevel.push_back(detail::ToHandle(value));
  for (WindowHandle window : topLevel) DestroyNativeWindow(window);
  state.classes.clear();
  detail::ResetTextInput();
  DiscardPendingMessages();
  state.keyDown.fill(false);
  state.foreground = nullptr;
  state.cursorX = state.cursorY = 0;
  state.buttonsSwapped = false;
  state.decorationMeasured = false;
  state.decoration = FrameExtents();
  if (state.sdlStarted) {
    detail::KeepLoadedLibraries();
    detail::WatchDisplayConnection(false);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    detail::RemoveCloseRequestHandlers();
    state.sdlStarted = false;
  }
}

FrameExtents GetDecorationExtents() {
  return detail::State().decoration;
}

void SetDecorationExtents(const FrameExtents& extents) {
  detail::State().decoration = extents;
  detail::State().decorationMeasured = true;
}

}  // namespace velmora::platform
