// SDL's events as window messages, in the order they arrived.
#include <cmath>
#include <vector>

#include "platform/window/keyboard_map.h"
#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform::detail {
namespace {

// Reads the pressed state straight from State().keyDown with no range check; TranslateKey limits
// its codes to 1..255 before calling, and every other caller passes a fixed VK_ constant.
bool KeyIsDown(int32_t code) {
  return State().keyDown[static_cast<size_t>(code)];
}

bool AltIsDown() {
  return KeyIsDown(VK_LMENU) || KeyIsDown(VK_RMENU);
}

// Built from the same keyDown table that the key and button handlers update before posting. A left
// press with Shift held carries MK_LBUTTON | MK_SHIFT, and its release no longer carries
// MK_LBUTTON.
uintptr_t MouseKeyFlags() {
  uintptr_t flags = 0;
  if (KeyIsDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (KeyIsDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (KeyIsDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (KeyIsDown(VK_LSHIFT) || KeyIsDown(VK_RSHIFT)) flags |= MK_SHIFT;
  if (KeyIsDown(VK_LCONTROL) || KeyIsDown(VK_RCONTROL)) flags |= MK_CONTROL;
  return flags;
}

// Key messages name the generic modifier, not its left or right key.
int32_t MessageKeyCode(int32_t virtualKey) {
  // keyDown keeps the left and right keys apart, which GetAsyncKeyState needs in order to answer
  // for each side; only the message's wParam folds them, so VK_RSHIFT is posted as VK_SHIFT.
  switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return virtualKey;
  }
}

// An SDL window id with no record (0 among them) falls back to the foreground window, which may
// itself be null; callers then drop the event.
WindowHandle TargetWindow(uint32_t sdlWindowId) {
  WindowHandle window = FindBySdlId(sdlWindowId);
  return window ? window : State().foreground;
}

void TranslateKey(const SDL_KeyboardEvent& event) {
  int32_t virtualKey = VirtualKeyFromSdl(event.keysym.scancode, event.keysym.sym);
  // Unmapped keys (0) and codes outside 1..255 stop here, before they index keyDown.
  if (virtualKey <= 0 || virtualKey > 255) return;
  bool down = event.type == SDL_KEYDOWN;
  // Read before the store below, so a key already held when its down event arrives is marked as a
  // repeat in bit 30.
  bool wasDown = KeyIsDown(virtualKey);
  State().keyDown[static_cast<size_t>(virtualKey)] = down;
  WindowHandle window = KeyTarget(TargetWindow(event.windowID));
  if (!window) return;

  // Alt turns key messages into system-key messages, as does F10.
  bool system = AltIsDown() || virtualKey == VK_LMENU || virtualKey == VK_RMENU || virtualKey == VK_F10;
  uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // Bit 0 is a repeat count of 1 and bits 16-23 the low byte of the SDL scancode: SDL_SCANCODE_A
  // (4) pressed with nothing held gives 0x00040001.
  uint32_t flags = 1u | (static_cast<uint32_t>(event.keysym.scancode) & 0xFFu) << 16;
  if (AltIsDown()) flags |= 1u << 29;
  if (wasDown || event.repeat) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  PostWindowMessage(window, message, static_cast<uintptr_t>(MessageKeyCode(virtualKey)),
                    static_cast<intptr_t>(flags));
  // Only plain key downs go on to TranslateCharacterKey; system keys and releases are not passed
  // to it here.
  if (message == WM_KEYDOWN) TranslateCharacterKey(window, virtualKey);
}

void MoveCursorInWindow(WindowHandle window, int32_t x, int32_t y) {
  ClientToScreen(window, x, y);
  State().cursorX = x;
  State().cursorY = y;
}

void TranslateMotion(const SDL_MouseMotionEvent& event) {
  WindowHandle window = FindBySdlId(event.windowID);
  if (!window) return;
  MoveCursorInWindow(window, event.x, event.y);
  PostWindowMessage(window, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(event.x, event.y));
}

void TranslateButton(const SDL_MouseButtonEvent& event) {
  int32_t virtualKey = 0;
  uint32_t downMessage = 0;
  switch (event.button) {
    case SDL_BUTTON_LEFT:
      virtualKey = VK_LBUTTON;
      downMessage = WM_LBUTTONDOWN;
      break;
    case SDL_BUTTON_RIGHT:
      virtualKey = VK_RBUTTON;
      downMessage = WM_RBUTTONDOWN;
      break;
    case SDL_BUTTON_MIDDLE:
      virtualKey = VK_MBUTTON;
      downMessage = WM_MBUTTONDOWN;
      break;
    case SDL_BUTTON_X1:
      virtualKey = VK_XBUTTON1;
      break;
    case SDL_BUTTON_X2:
      virtualKey = VK_XBUTTON2;
      break;
    default:
      return;
  }
  bool down = event.type == SDL_MOUSEBUTTONDOWN;
  State().keyDown[static_cast<size_t>(virtualKey)] = down;
  WindowHandle window = FindBySdlId(event.windowID);
  if (!window) return;
  MoveCursorInWindow(window, event.x, event.y);
  // The X buttons have no message of their own: they update keyDown and the cursor and stop here.
  if (!downMessage) return;
  // Each button's up message follows its down message.
  PostWindowMessage(window, down ? downMessage : downMessage + 1, MouseKeyFlags(),
                    MakeLParam(event.x, event.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& event) {
  WindowHandle window = TargetWindow(event.windowID);
  if (!window) return;
  // Fractional notches are scaled by WHEEL_DELTA and rounded, so half a notch is 60, and a scroll
  // with no vertical part (0) posts nothing. A flipped wheel is negated first.
  float notches = event.preciseY;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  long delta = std::lround(notches * WHEEL_DELTA);
  if (delta == 0) return;
  // The delta goes into the high 16 bits of wParam, so it is clamped to a signed 16-bit range: 300
  // notches give 36000, posted as 32767.
  if (delta > 32767) delta = 32767;
  if (delta < -32768) delta = -32768;
  PostWindowMessage(window, WM_MOUSEWHEEL,
                    MakeWParam(static_cast<int32_t>(MouseKeyFlags()), static_cast<int32_t>(delta)),
                    MakeLParam(State().cursorX, State().cursorY));
}

// An edge counts as dragged when it moved while the opposite one stayed. From {0,0,800,600} to
// {100,0,800,600} only the width changed and the left edge moved, giving WMSZ_LEFT; a rect whose
// size did not change gives WMSZ_BOTTOMRIGHT.
uintptr_t SizingEdge(const WindowRect& current, const WindowRect& proposed) {
  bool widthChanged = proposed.Width() != current.Width();
  bool heightChanged = proposed.Height() != current.Height();
  bool left = widthChanged && proposed.left != current.left && proposed.right == current.right;
  bool top = heightChanged && proposed.top != current.top && proposed.bottom == current.bottom;
  if (widthChanged && heightChanged) {
    if (left) return top ? WMSZ_TOPLEFT : WMSZ_BOTTOMLEFT;
    return top ? WMSZ_TOPRIGHT : WMSZ_BOTTOMRIGHT;
  }
  if (widthChanged) return left ? WMSZ_LEFT : WMSZ_RIGHT;
  if (heightChanged) return top ? WMSZ_TOP : WMSZ_BOTTOM;
  return WMSZ_BOTTOMRIGHT;
}

// A size we did not set is the user sizing the window: the window may correct the
// proposed frame (WM_SIZING) before the new size takes effect.
void TranslateSizeChange(WindowHandle window, int32_t width, int32_t height) {
  WindowRecord* record = Find(window);
  if (!record || !record->sdlWindow) return;
  SDL_Window* sdl = record->sdlWindow;
  // A size equal to the record's, such as the echo of the SDL_SetWindowSize call below, gets only
  // WM_SIZE; this keeps that echo from starting another WM_SIZING round.
  if (width == record->clientWidth && height == record->clientHeight) {
    PostWindowMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
    return;
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  // While the window is maximised or minimised the record takes the new geometry silently; the
  // maximise event then reports the size stored here.
  if (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) {
    // Reported by the maximise or minimise event instead.
    record->clientX = x;
    record->clientY = y;
    record->clientWidth = width;
    record->clientHeight = height;
    return;
  }
  FrameExtents frame = record->frame;
  WindowRect current = GetWindowRect(window);
  // The outer frame is the client rect grown by the frame extents. At x 100, y 50, 800 by 600,
  // with extents 8, 30, 8, 8 (left, top, right, bottom), it is {92, 20, 908, 658}.
  WindowRect proposed{x - frame.left, y - frame.top, x + width + frame.right, y + height + frame.bottom};
  WindowRect adjusted = proposed;
  SendWindowMessage(window, WM_SIZING, SizingEdge(current, proposed), reinterpret_cast<intptr_t>(&adjusted));
  // Looked up again after the handler has run, and the window may be gone by then; the earlier
  // pointer is not reused.
  record = Find(window);
  if (!record) return;
  record->clientX = adjusted.left + frame.left;
  record->clientY = adjusted.top + frame.top;
  record->clientWidth = adjusted.Width() - frame.left - frame.right;
  record->clientHeight = adjusted.Height() - frame.top - frame.bottom;
  if (record->clientWidth < 1) record->clientWidth = 1;
  if (record->clientHeight < 1) record->clientHeight = 1;
  // SDL is told only of what the handler changed; the resize it reports back then matches the
  // record and takes the early WM_SIZE path.
  if (record->clientWidth != width || record->clientHeight != height)
    SDL_SetWindowSize(sdl, record->clientWidth, record->clientHeight);
  if (record->clientX != x || record->clientY != y)
    SDL_SetWindowPosition(sdl, record->clientX, record->clientY);
  PostWindowMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(record->clientWidth, record->clientHeight));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  WindowHandle window = FindBySdlId(event.windowID);
  WindowRecord* record = Find(window);
  if (!record) return;
  auto& state = State();
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PostWindowMessage(window, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
      record->clientX = event.data1;
      record->clientY = event.data2;
      PostWindowMessage(window, WM_MOVE, 0, MakeLParam(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      TranslateSizeChange(window, event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      PostWindowMessage(window, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      PostWindowMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      PostWindowMessage(window, WM_SIZE, SIZE_MAXIMIZED,
                        MakeLParam(record->clientWidth, record->clientHeight));
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      state.foreground = window;
      PostWindowMessage(window, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Cleared only if this window still holds it, so a focus gain already reported for another
      // window is kept.
      if (state.foreground == window) state.foreground = nullptr;
      // Keys released while another program has the keyboard are never reported.
      state.keyDown.fill(false);
      PostWindowMessage(window, WM_KILLFOCUS, 0, 0);
      break;
    default:
      break;
  }
}

// A request to end (a signal, the session closing): every window is asked to close.
void AskEveryWindowToClose() {
  // Only top-level windows, those without a parent, get WM_CLOSE; the handles are gathered first
  // and posted after the walk over the registry.
  std::vector<WindowHandle> topLevel;
  for (auto& [value, record] : State().windows)
    if (!record.parent) topLevel.push_back(ToHandle(value));
  for (WindowHandle window : topLevel) PostWindowMessage(window, WM_CLOSE, 0, 0);
}

void Translate(const SDL_Event& event) {
  switch (event.type) {
    // SDL_QUIT comes from SDL itself or from PushQuitRequest and closes every top-level window;
    // event types not listed here are ignored.
    case SDL_QUIT:
      AskEveryWindowToClose();
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(event.button);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(event.wheel);
      break;
    case SDL_TEXTINPUT:
      TranslateTextInput(TargetWindow(event.text.windowID), event.text.text);
      break;
    case SDL_TEXTEDITING:
      TranslateTextEditing(TargetWindow(event.edit.windowID), event.edit.text);
      break;
    default:
      break;
  }
}

}  // namespace

void PumpEvents() {
  if (!State().sdlStarted) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Translate(event);
  // Checked after the whole queue is drained, so messages from events already queued come first.
  // TakeCloseRequest folds every signal counted since its last call into one request, so three
  // quick interrupts close each window once.
  if (TakeCloseRequest()) AskEveryWindowToClose();
}

}  // namespace velmora::platform::detail
