// Typing into a message text layer: the player's characters and the input method's
// composition are drawn into the layer itself, the committed text first, then the
// composition underlined, then "_" as the caret. Enter ends the input and hands the
// text to the callbacks.
//
// It hooks the messages of the current window (CWindow::GetCurrent) while attached and
// holds that window's input context, which keeps text input on. The input method's
// committed text arrives as the result of a composition, the keyboard's characters as
// WM_CHAR. Enter makes it deaf: every later message passes through and nothing is drawn
// until it is attached again. The input method shows its own candidate window beside
// the caret (the text-input area follows it): no candidate line is drawn in the layer.
#pragma once

#include <memory>
#include <string>

#include "classes/gui/win32/iime.h"
#include "platform/window/text_input.h"
#include "platform/window/window_types.h"

namespace velmora {

class CIme : public IIme {
 public:
  CIme() = default;
  ~CIme() override;
  CIme(const CIme&) = delete;
  CIme& operator=(const CIme&) = delete;

  bool Attach(std::shared_ptr<CTextLayer> layer, const std::string& text) override;
  std::string GetText() const override { return text_; }
  void SetOnChange(ChangeCallback callback) override { onChange_ = std::move(callback); }
  void SetOnEnter(EnterCallback callback) override { onEnter_ = std::move(callback); }

  // The message hook; false when handled.
  virtual bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                         intptr_t& result);
  virtual void Redraw();
  // Ends input and removes the hook; the layer stays.
  virtual void Detach();

 private:
  // True when the character passes on.
  bool OnCharacter(uintptr_t wParam);
  void RemoveLastCharacter();
  // Puts the input method's windows beside the caret.
  void FollowCaret();

  std::shared_ptr<CTextLayer> layer_;
  std::string text_;
  ChangeCallback onChange_;
  EnterCallback onEnter_;
  platform::InputContext context_ = nullptr;
  platform::WindowHandle contextWindow_ = nullptr;
  bool entered_ = false;
  bool open_ = false;
  std::string composition_;
};

}  // namespace velmora
