// A single-line text field over the game picture: a child window of the current window
// (CWindow::GetCurrent) holding an edit line with a fixed-pitch face as high as the
// field. It takes the keyboard focus and text input, reports the text before each
// typed character to the change callback, and calls the enter callback on Enter, but
// only once it has existed for more than a second, so that the Enter that started the
// input does not end it. While it has the focus, no system key reaches the game
// window; Alt+F4 still ends the program through its close path.
//
// The window layer has no controls of its own: the field paints itself into a picture
// that the engine shows at the field's place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/graphics/csurface.h"
#include "classes/gui/win32/ceditline.h"
#include "classes/gui/win32/itextfield.h"
#include "platform/fonts/system_font.h"
#include "platform/window/text_input.h"
#include "platform/window/window_types.h"

namespace velmora {

class CWindow;

class CTextField : public ITextField {
 public:
  // The longest text GetText returns, in bytes.
  static constexpr size_t kMaxTextBytes = 1023;
  // How long Enter does nothing after the field was made.
  static constexpr uint32_t kEnterDelay = 1000;

  CTextField();
  ~CTextField() override;
  CTextField(const CTextField&) = delete;
  CTextField& operator=(const CTextField&) = delete;

  bool Create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) override;
  int32_t GetX() const override { return x_; }
  int32_t GetY() const override { return y_; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  // The text cut to kMaxTextBytes between characters; empty without an edit line.
  std::string GetText() const override;
  // What GetText reports of a field made with `text` before anything is typed: a field
  // that cannot be made still answers with it.
  static std::string InitialText(const std::string& text);
  void SetOnChange(ChangeCallback callback) override { onChange_ = std::move(callback); }
  void SetOnEnter(EnterCallback callback) override { onEnter_ = std::move(callback); }
  ISurface* GetPicture() override;
  uint32_t GetPictureVersion() const override { return pictureVersion_; }

  // The child window's hook: makes the edit line when the window is created and hands
  // it the other messages.
  virtual bool CreateEdit(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                          intptr_t& result);

  platform::WindowHandle GetWindowHandle() const;

 private:
  // The edit line's procedure: what the field does before the line sees a message.
  bool EditProcedure(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void MakeFont(int32_t height);

  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  ChangeCallback onChange_;
  EnterCallback onEnter_;
  uint32_t createdAt_ = 0;
  std::unique_ptr<CWindow> window_;
  std::unique_ptr<CEditLine> edit_;
  std::unique_ptr<platform::NativeFont> font_;
  platform::InputContext context_ = nullptr;
  CSurface picture_;
  uint32_t pictureVersion_ = 0;
  // What the picture shows: the edit line's version, the focus and the size.
  uint32_t paintedEditVersion_ = 0;
  bool paintedFocus_ = false;
  bool painted_ = false;
};

}  // namespace velmora
