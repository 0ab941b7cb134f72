// The run-time dialog: a captioned window centred over the game window that shows a
// message (read-only text with OK, or OK and Cancel) or asks for one line of text, and
// reports OK or Cancel with the text to a callback.
//
// Built without resources, at the sizes the message asks for: 10 pixels a byte of its
// longest line (at least 22) plus 20, and 20 pixels a line plus 60, never larger than
// the owner's client area (a message cut so gets scroll bars). The window layer has no
// controls of its own: the dialog draws its text control and its buttons into a
// framebuffer of its window with the system's UI face, takes the pointer on its
// buttons and the keyboard on the control with the focus. Tab moves the focus (text,
// OK, Cancel), Enter reports OK once the dialog has been shown for more than half a
// second (an earlier Enter is swallowed), Escape reports Cancel, and Space clicks the
// focused button; the frame's close box does nothing. It can be shown again once it
// has reported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/geometry/crect.h"
#include "classes/graphics/csurface.h"
#include "classes/gui/win32/ceditline.h"
#include "classes/gui/win32/cwindow.h"
#include "platform/fonts/system_font.h"
#include "platform/framebuffer/framebuffer.h"
#include "platform/window/text_input.h"

namespace velmora {

class CDialog : public CWindow {
 public:
  using ResultCallback = std::function<void(bool ok, const std::string& text)>;
  // Control ids, as WM_COMMAND names them.
  static constexpr int32_t kTextControl = 100;
  static constexpr int32_t kOkButton = 101;
  static constexpr int32_t kCancelButton = 102;
  // How long Enter does nothing after the dialog is shown.
  static constexpr uint32_t kEnterDelay = 500;

  CDialog() = default;
  ~CDialog() override;

  // Builds and shows the dialog; true on failure (the window cannot be made, or its
  // picture cannot be shown), when the callback is not called.
  virtual bool Show(platform::WindowHandle owner, const std::string& title, const std::string& message,
                    bool withCancel, bool inputMode, ResultCallback callback);
  // Not supported: a dialog is only built by Show. Always true.
  bool Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
              const std::string& className, const std::string& title, uint32_t style, int32_t showCommand,
              platform::WindowHandle parent) override;
  // Destroys the controls, the font, the window and its class.
  void Destroy() override;
  bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 intptr_t& result) override;

  // What tests and the engine may look at while it is shown.
  bool IsShown() const { return GetWindowHandle() != nullptr; }
  int32_t GetFocusedControl() const { return focus_; }
  // The control's rectangle in the client area; empty for a control it does not have.
  CRect GetControlRect(int32_t id) const;
  bool HasHorizontalScrollBar() const { return horizontalScroll_; }
  bool HasVerticalScrollBar() const { return verticalScroll_; }
  // The text control's text: the input or the message shown.
  std::string GetControlText() const;
  // The client area as last drawn.
  CSurface& GetPicture() { return picture_; }

 private:
  void Finish(bool ok);
  void MoveFocus();
  void OnKey(int32_t key);
  void OnButtonPress(int32_t x, int32_t y, bool down);
  // The part of the text control that shows the message, beside its scroll bars.
  CRect MessageView() const;
  void ScrollMessage(int32_t dx, int32_t dy);
  void Paint();
  void PaintMessage(CControlCanvas& canvas);
  void PaintButton(CControlCanvas& canvas, int32_t id, const std::string& label);

  bool inputMode_ = false;
  ResultCallback callback_;
  bool withCancel_ = false;
  std::unique_ptr<CEditLine> edit_;
  std::vector<std::string> messageLines_;
  std::string displayText_;
  CRect textRect_;
  CRect okRect_;
  CRect cancelRect_;
  bool horizontalScroll_ = false;
  bool verticalScroll_ = false;
  // The message's extent in pixels.
  int32_t messageWidth_ = 0;
  int32_t messageHeight_ = 0;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  int32_t focus_ = 0;
  int32_t pressed_ = 0;
  std::unique_ptr<platform::NativeFont> font_;
  platform::InputContext context_ = nullptr;
  uint32_t showTime_ = 0;
  CSurface picture_;
  std::unique_ptr<platform::Framebuffer> framebuffer_;
};

}  // namespace velmora
