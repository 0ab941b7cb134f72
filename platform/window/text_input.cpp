/*
 * Turns SDL's typed text and input-method editing into WM_CHAR and IME messages, and keeps the
 * input contexts, composition strings and text-input area in the shared window-system state.
 * Contexts are tokens mapped to windows, and SDL text input is on while any is held. Composition
 * strings do not travel in messages: each WM_IME_COMPOSITION carries a serial naming a pending
 * record, and dispatch moves that record into current before the procedure reads it. Messages go
 * to the focused window when it lies under the top-level window the event came from, and otherwise
 * to that top-level window.
 */
#include "platform/window/text_input.h"

#include <vector>

#include "platform/charset/charset.h"
#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {
namespace detail {
namespace {

TextInputState& Input() {
  return State().textInput;
}

WindowHandle ContextWindow(InputContext context) {
  auto it = Input().contexts.find(reinterpret_cast<uintptr_t>(context));
  return it == Input().contexts.end() ? nullptr : it->second;
}

void SwitchSdlTextInput(bool on) {
  // Contexts may be held before SDL runs; SDL is then left alone.
  if (!State().sdlStarted) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void PostCharacters(WindowHandle target, const std::string& text) {
  for (unsigned char byte : text) PostWindowMessage(target, WM_CHAR, byte, 1);
}

// Posts a WM_IME_COMPOSITION whose strings are read when it is handled.
void PostComposition(WindowHandle target, const std::string& composition, const std::string& result,
                     intptr_t flags) {
  TextInputState& input = Input();
  // The serial rides in wParam; the strings wait in pending until the message is dispatched.
  const uint32_t serial = input.nextSerial++;
  input.pending[serial] = CompositionRecord{composition, result};
  PostWindowMessage(target, WM_IME_COMPOSITION, serial, flags);
}

}  // namespace

WindowHandle TopLevelOf(WindowHandle window) {
  WindowRecord* record = Find(window);
  // Climbs only through WS_CHILD windows; an owned window with a parent is its own top level.
  while (record && record->parent && (record->style & WS_CHILD)) {
    window = record->parent;
    record = Find(window);
  }
  return record ? window : nullptr;
}

WindowHandle KeyTarget(WindowHandle topLevel) {
  WindowHandle focus = State().focus;
  // Example: focus on a child edit control of window A; text from A goes to the edit control, text
  // from window B goes to B itself.
  if (focus && topLevel && TopLevelOf(focus) == topLevel) return focus;
  return topLevel;
}

void TranslateTextInput(WindowHandle topLevel, const char* utf8Text) {
  TextInputState& input = Input();
  // With no context held, SDL's text is ignored.
  if (input.contexts.empty() || !topLevel) return;
  WindowHandle target = KeyTarget(topLevel);
  const std::string text = Utf8ToGameText(utf8Text);
  if (input.composing) {
    // The input method committed its composition.
    input.composing = false;
    PostComposition(target, std::string(), text, GCS_RESULTSTR);
    PostWindowMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
    return;
  }
  PostCharacters(target, text);
}

void TranslateTextEditing(WindowHandle topLevel, const char* utf8Text) {
  TextInputState& input = Input();
  if (input.contexts.empty() || !topLevel) return;
  WindowHandle target = KeyTarget(topLevel);
  // An empty editing text means the composition was cleared without a result.
  if (utf8Text[0] == '\0') {
    if (input.composing) {
      input.composing = false;
      PostWindowMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    return;
  }
  if (!input.composing) {
    input.composing = true;
    PostWindowMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
  }
  PostComposition(target, Utf8ToGameText(utf8Text), std::string(), GCS_COMPSTR);
}

void TranslateCharacterKey(WindowHandle target, int32_t virtualKey) {
  TextInputState& input = Input();
  // Keys that edit a composition belong to the input method.
  if (input.contexts.empty() || input.composing || !target) return;
  // Only Backspace and Enter give WM_CHAR here, 8 and 13; other characters come from SDL's text
  // events.
  if (virtualKey == VK_BACK || virtualKey == VK_RETURN)
    PostWindowMessage(target, WM_CHAR, static_cast<uintptr_t>(virtualKey), 1);
}

void TakeCompositionRecord(uint32_t serial) {
  TextInputState& input = Input();
  auto it = input.pending.find(serial);
  if (it == input.pending.end()) return;
  // current stays until the next composition message is dispatched, so GetCompositionString reads
  // it throughout the handling.
  input.current = std::move(it->second);
  // Records of messages that were never dispatched go with it.
  input.pending.erase(input.pending.begin(), std::next(it));
}

void ForgetTextInputOf(WindowHandle window) {
  WindowSystemState& state = State();
  if (state.focus == window) state.focus = nullptr;
  TextInputState& input = state.textInput;
  if (input.contexts.empty()) return;
  for (auto it = input.contexts.begin(); it != input.contexts.end();)
    it = it->second == window ? input.contexts.erase(it) : std::next(it);
  if (input.contexts.empty()) {
    input.composing = false;
    SwitchSdlTextInput(false);
  }
}

void ResetTextInput() {
  // Also puts serials, tokens, open status and area back to their defaults.
  State().textInput = TextInputState();
  State().focus = nullptr;
  SwitchSdlTextInput(false);
}

}  // namespace detail

InputContext GetInputContext(WindowHandle window) {
  if (!detail::Find(window)) return nullptr;
  detail::TextInputState& input = detail::Input();
  if (input.contexts.empty()) detail::SwitchSdlTextInput(true);
  // Each call gives a new token, so one window may hold several contexts.
  const uintptr_t token = input.nextContext++;
  input.contexts[token] = window;
  return reinterpret_cast<InputContext>(token);
}

void ReleaseInputContext(WindowHandle, InputContext context) {
  detail::TextInputState& input = detail::Input();
  if (!input.contexts.erase(reinterpret_cast<uintptr_t>(context))) return;
  if (input.contexts.empty()) {
    input.composing = false;
    detail::SwitchSdlTextInput(false);
  }
}

bool IsTextInputOn() {
  return !detail::Input().contexts.empty();
}

void SetImeOpenStatus(InputContext context, bool open) {
  WindowHandle window = detail::ContextWindow(context);
  detail::TextInputState& input = detail::Input();
  // An unknown context or an unchanged status does nothing; a change notifies the window
  // synchronously.
  if (!window || input.imeOpen == open) return;
  input.imeOpen = open;
  SendWindowMessage(window, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
}

bool GetImeOpenStatus(InputContext context) {
  return detail::ContextWindow(context) && detail::Input().imeOpen;
}

std::string GetCompositionString(InputContext context, intptr_t which) {
  if (!detail::ContextWindow(context)) return std::string();
  const detail::CompositionRecord& current = detail::Input().current;
  if (which == GCS_COMPSTR) return current.composition;
  if (which == GCS_RESULTSTR) return current.result;
  return std::string();
}

void SetTextInputArea(WindowHandle window, const WindowRect& area) {
  WindowHandle topLevel = detail::TopLevelOf(window);
  if (!topLevel) return;
  int32_t x = area.left, y = area.top;
  ClientToScreen(window, x, y);
  // Example: a child at client 10, 20 in its top-level window; an area at 5, 6 becomes 15, 26 in
  // the top-level window's client coordinates.
  ScreenToClient(topLevel, x, y);
  detail::Input().area = WindowRect{x, y, x + area.Width(), y + area.Height()};
  if (!detail::State().sdlStarted) return;
  SDL_Rect rect{x, y, area.Width(), area.Height()};
  SDL_SetTextInputRect(&rect);
}

WindowRect GetTextInputArea() {
  return detail::Input().area;
}

std::string GetClipboardText() {
  // Starts SDL when needed; SDL's buffer is copied and then freed with SDL_free.
  if (detail::EnsureStarted() || !SDL_HasClipboardText()) return std::string();
  char* text = SDL_GetClipboardText();
  if (!text) return std::string();
  std::string utf8(text);
  SDL_free(text);
  return Utf8ToGameText(utf8);
}

bool SetClipboardText(const std::string& text) {
  if (detail::EnsureStarted()) return true;
  // SDL returns 0 on success, so any other value is reported as true, a failure.
  return SDL_SetClipboardText(GameTextToUtf8(text).c_str()) != 0;
}

}  // namespace velmora::platform
