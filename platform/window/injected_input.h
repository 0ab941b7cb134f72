// Input for tests: SDL events pushed into SDL's own event queue, so that they take
// the road of a real keyboard, mouse or window manager through the event pump.
//
// Offers keys by virtual-key code, typed text and an input method's composition, mouse motion, buttons and
// wheel in a window's client coordinates, and the window manager's close, focus, size and maximise reports.
// Every call starts the window system when needed; true on failure. Does not: move the real pointer or type
// into other programs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window_types.h"

namespace velmora::platform {

// A null window sends the key to the foreground window.
bool PushKeyEvent(WindowHandle window, int32_t virtualKey, bool down);
bool PushMouseMotion(WindowHandle window, int32_t x, int32_t y);
// virtualKey: VK_LBUTTON, VK_RBUTTON or VK_MBUTTON.
bool PushMouseButton(WindowHandle window, int32_t virtualKey, bool down, int32_t x, int32_t y);
// Notches away from the user are positive; fractions are what fine-grained wheels and
// touchpads report.
bool PushMouseWheel(WindowHandle window, float notches);

enum class WindowEventKind { kClose, kFocusGained, kFocusLost, kSizeChanged, kMaximized, kMoved };
// data1 and data2: the new client size (kSizeChanged) or client position (kMoved).
bool PushWindowEvent(WindowHandle window, WindowEventKind kind, int32_t data1 = 0, int32_t data2 = 0);
// What a signal or the end of the session sends.
bool PushQuitRequest();

// Text as typed (committed) into the window, and an input method's composition as
// it changes (an empty text clears it), both UTF-8, as SDL reports them. A text longer
// than one SDL event holds is split between whole characters into several.
bool PushTextInput(WindowHandle window, const std::string& utf8Text);
bool PushTextEditing(WindowHandle window, const std::string& utf8Text);

}  // namespace velmora::platform
