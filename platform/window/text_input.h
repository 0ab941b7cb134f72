// Typed text and the input method: stands in for the system's character messages
// (TranslateMessage), the input method manager (the IMM contexts, composition strings
// and open status) and the text of the clipboard.
//
// Offers text input, on while any input context is held. Then the text that SDL reports
// as typed becomes WM_CHAR messages, one per byte in the game's character set, to the
// window with the keyboard focus (SetFocus), and Backspace and Enter give WM_CHAR 8
// and 13 after their WM_KEYDOWN. An input method's composition (SDL's text editing)
// arrives as WM_IME_STARTCOMPOSITION, one WM_IME_COMPOSITION with GCS_COMPSTR for each
// change, and, when the player commits it, WM_IME_COMPOSITION with GCS_RESULTSTR
// followed by WM_IME_ENDCOMPOSITION; a composition cleared without a result ends with
// WM_IME_ENDCOMPOSITION alone. The strings of a WM_IME_COMPOSITION are read with
// GetCompositionString while it is handled; the default window procedure turns its
// result string into WM_CHAR messages, as the system's does. The open status belongs
// to the engine: it starts closed, and SetImeOpenStatus changes it and notifies the
// context's window (WM_IME_NOTIFY with IMN_SETOPENSTATUS).
//
// Does not: learn whether the player switched the input method on or off, or read its
// candidate list (SDL reports neither: the input method shows its own candidate window,
// beside the text-input area), or paste anything but text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window_types.h"

namespace velmora::platform {

struct InputContextTag;
// Null is no context.
using InputContext = InputContextTag*;

// Takes an input context for the window and switches text input on; null for a
// handle that is no live window. Every context taken must be released.
InputContext GetInputContext(WindowHandle window);
// Releases the context; text input goes off with the last one. Contexts of a window
// that ends are released with it.
void ReleaseInputContext(WindowHandle window, InputContext context);
bool IsTextInputOn();

// Sets the open status; a change notifies the context's window at once.
void SetImeOpenStatus(InputContext context, bool open);
bool GetImeOpenStatus(InputContext context);
// GCS_COMPSTR or GCS_RESULTSTR of the composition message being handled, in the game's
// character set; empty for any other value or a null context.
std::string GetCompositionString(InputContext context, intptr_t which);

// Where the input method puts its own windows: the area around the caret, in the
// client coordinates of the window (a child window's are its own).
void SetTextInputArea(WindowHandle window, const WindowRect& area);
// The area last set, in the client coordinates of the top-level window; empty before.
WindowRect GetTextInputArea();

// The clipboard's text in the game's character set (characters the set lacks become
// "?"); empty when it holds none.
std::string GetClipboardText();
// True on failure.
bool SetClipboardText(const std::string& text);

}  // namespace velmora::platform
