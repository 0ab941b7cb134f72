/*
 * Keeps the queue of posted messages in the shared window-system state and hands them out in the
 * manner of the system's message loop. PeekWindowMessage reads the queue, pumping SDL events when
 * it is empty, and reports a posted quit only after every queued message has gone;
 * GetWindowMessage waits until one arrives. DispatchWindowMessage and SendWindowMessage both end
 * in the window procedure stored in the handle's record. Boolean results are true on failure.
 */
#include <string>

#include "platform/sleep/sleep.h"
#include "platform/window/window_registry.h"
#include "platform/window/window_system.h"

namespace velmora::platform {

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A null window is queued as it is; a handle that names no live window is refused with true.
  if (window && !detail::Find(window)) return true;
  detail::State().queue.push_back(Message{window, message, wParam, lParam});
  return false;
}

void PostQuitMessage(int32_t exitCode) {
  detail::State().quitPosted = true;
  detail::State().quitCode = exitCode;
}

bool PeekWindowMessage(Message& message, bool remove) {
  auto& state = detail::State();
  // Events are pumped only when nothing is queued, so messages already waiting are handed out
  // first.
  if (state.queue.empty()) detail::PumpEvents();
  if (!state.queue.empty()) {
    message = state.queue.front();
    if (remove) state.queue.pop_front();
    return true;
  }
  // The quit comes only after every queued message; when peeking without removal it stays posted,
  // so the next call sees it again.
  if (state.quitPosted) {
    message = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(state.quitCode), 0};
    if (remove) state.quitPosted = false;
    return true;
  }
  return false;
}

int32_t GetWindowMessage(Message& message) {
  // Polls every 10 ms: with SDL running it waits on SDL's queue, which returns early when an event
  // arrives; otherwise it simply sleeps.
  while (!PeekWindowMessage(message, true)) {
    if (detail::State().sdlStarted)
      SDL_WaitEventTimeout(nullptr, 10);
    else
      SleepFor(10);
  }
  return message.message == WM_QUIT ? 0 : 1;
}

void TranslateWindowMessage(const Message&) {}

intptr_t DispatchWindowMessage(const Message& message) {
  if (!message.window) return 0;
  // Makes the record with this serial current before the procedure runs, so GetCompositionString
  // reads this message's strings.
  if (message.message == WM_IME_COMPOSITION)
    detail::TakeCompositionRecord(static_cast<uint32_t>(message.wParam));
  return SendWindowMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  detail::WindowRecord* record = detail::Find(window);
  if (!record) return 0;
  WindowProcedure procedure = record->procedure;  // the record may go while it runs
  return procedure(window, message, wParam, lParam);
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_IME_COMPOSITION:
      // The committed text reaches a window that does not read it as characters.
      if (lParam & GCS_RESULTSTR) {
        // A copy, so the text stays fixed while each WM_CHAR is handled; "ab" becomes WM_CHAR 0x61
        // and then 0x62, both with lParam 1.
        const std::string result = detail::State().textInput.current.result;
        for (unsigned char byte : result) SendWindowMessage(window, WM_CHAR, byte, 1);
      }
      return 0;
    case WM_CLOSE:
      DestroyNativeWindow(window);
      return 0;
    case WM_SYSKEYDOWN:
      // F4 in a system key message becomes WM_CLOSE, which by default destroys the window.
      if (wParam == static_cast<uintptr_t>(VK_F4)) SendWindowMessage(window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

void DiscardPendingMessages() {
  auto& state = detail::State();
  state.queue.clear();
  state.quitPosted = false;
  state.quitCode = 0;
  // SDL's own queue is pumped and then flushed, so events already raised do not turn into messages
  // later.
  if (state.sdlStarted) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

}  // namespace velmora::platform
