// The window layer's own records: classes, windows, the queue and the input state.
// Internal to platform/window.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/window/window_types.h"

namespace velmora::platform::detail {

struct WindowClassRecord {
  WindowProcedure procedure = nullptr;
  IconHandle icon = nullptr;
  int32_t windowCount = 0;
};

struct WindowRecord {
  std::string className;
  WindowProcedure procedure = nullptr;
  SDL_Window* sdlWindow = nullptr;  // null for child windows
  WindowHandle parent = nullptr;
  uint32_t style = 0;
  bool visible = false;
  // The geometry as the engine last set or confirmed it: the client area's top-left
  // corner on the screen (in the parent's client area for a child) and its size.
  // Events that change it are compared with it to tell the user's sizing from ours.
  int32_t clientX = 0;
  int32_t clientY = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  FrameExtents frame;     // this window's decoration
  std::string utf8Title;  // kept for child windows, which have no SDL window
  std::map<std::string, void*> properties;
};

// The input method's strings as one WM_IME_COMPOSITION message carries them: the
// message itself holds only the serial number of its record (in its first parameter),
// and the strings become the current ones when it is dispatched.
struct CompositionRecord {
  std::string composition;  // game text
  std::string result;       // game text
};

struct TextInputState {
  // Input contexts held, by token, with the window each was taken for; text input is on
  // while any is held.
  uintptr_t nextContext = 1;
  std::map<uintptr_t, WindowHandle> contexts;
  bool imeOpen = false;
  // A composition began (WM_IME_STARTCOMPOSITION went out) and has not ended.
  bool composing = false;
  uint32_t nextSerial = 1;
  std::map<uint32_t, CompositionRecord> pending;
  CompositionRecord current;
  // The text-input area in the top-level window's client coordinates.
  WindowRect area;
};

struct WindowSystemState {
  bool sdlStarted = false;
  uintptr_t nextHandle = 1;
  std::map<std::string, WindowClassRecord> classes;
  std::unordered_map<uintptr_t, WindowRecord> windows;
  std::unordered_map<uint32_t, uintptr_t> bySdlId;  // SDL window id -> handle
  std::deque<Message> queue;
  bool quitPosted = false;
  int32_t quitCode = 0;
  bool decorationMeasured = false;
  FrameExtents decoration;
  WindowHandle foreground = nullptr;
  // The window that key and character messages of its top-level window go to; null
  // (or a window of another top-level window) leaves them to the top-level window.
  WindowHandle focus = nullptr;
  TextInputState textInput;
  std::array<bool, 256> keyDown{};
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  bool buttonsSwapped = false;
};

WindowSystemState& State();
// Starts SDL on first use; true on failure.
bool EnsureStarted();

// Our own handlers of SIGINT and SIGTERM (in place of SDL's), which count close
// requests; removed again when the window system stops.
void InstallCloseRequestHandlers();
void RemoveCloseRequestHandlers();
// True once for each close request that arrived since the last call.
bool TakeCloseRequest();

inline uintptr_t HandleValue(WindowHandle window) {
  return reinterpret_cast<uintptr_t>(window);
}
inline WindowHandle ToHandle(uintptr_t value) {
  return reinterpret_cast<WindowHandle>(value);
}
// The record of a live window, or null.
WindowRecord* Find(WindowHandle window);
WindowHandle FindBySdlId(uint32_t sdlWindowId);

bool IsDecorated(uint32_t style);
FrameExtents ExtentsForStyle(uint32_t style);
// Reads the window's decoration from the window manager when it reports one.
void MeasureFrame(WindowRecord& record);
// The client origin on the screen of a window or child window.
void ClientOriginOnScreen(WindowHandle window, int32_t& x, int32_t& y);

// Marks every library loaded now as never to be unloaded; called before SDL lets go of
// its video libraries (destroying a GL window, stopping video). The GL driver and its
// helpers keep caches in their own globals and free none of them when unloaded, so
// unloading gains nothing, costs a reload on the next start, and would show a leak
// checker their memory as leaked.
void KeepLoadedLibraries();

// Takes over (or gives back) the report of a lost display from Xlib, when the video
// driver is X11.
void WatchDisplayConnection(bool watch);

// Turns the SDL events that wait into queued messages.
void PumpEvents();

// The top-level window of a window (itself for a top-level window), or null.
WindowHandle TopLevelOf(WindowHandle window);
// Where key and character messages for the top-level window go: the focus window when
// it lies in it, else the window itself.
WindowHandle KeyTarget(WindowHandle topLevel);
// Typed text and the input method's composition, as character and IME messages to the
// window (text_input.cpp).
void TranslateTextInput(WindowHandle topLevel, const char* utf8Text);
void TranslateTextEditing(WindowHandle topLevel, const char* utf8Text);
// The character message that a key gives while text input is on (Backspace, Enter), to follow its
// key-down message.
void TranslateCharacterKey(WindowHandle target, int32_t virtualKey);
// Makes the strings of a WM_IME_COMPOSITION message the current ones as it is dispatched.
void TakeCompositionRecord(uint32_t serial);
// Forgets the contexts, the composition and the focus that belong to a window that ends.
void ForgetTextInputOf(WindowHandle window);
// Forgets every context and stops text input (the window system stops).
void ResetTextInput();

}  // namespace velmora::platform::detail
