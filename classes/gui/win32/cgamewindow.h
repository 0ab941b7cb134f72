// The game's kind of window: created shrunk to the screen when it would not fit,
// toggled between window mode and a borderless screen-sized window, and kept at its
// creation aspect ratio while the user sizes it (when asked to).
#pragma once

#include "classes/gui/win32/cwindow.h"

namespace velmora {

class CGameWindow : public CWindow {
 public:
  CGameWindow() = default;
  ~CGameWindow() override = default;

  int32_t GetX() const override { return fullscreen_ ? 0 : x_; }
  int32_t GetY() const override { return fullscreen_ ? 0 : y_; }
  bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 intptr_t& result) override;

  // CWindow::Create, retried once with the largest client area of the same aspect
  // ratio that fits on the screen.
  virtual bool Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                      const std::string& className, const std::string& title, uint32_t style,
                      int32_t showCommand, platform::WindowHandle parent) override;
  // The display mode never changes: full screen is a borderless window of its size.
  virtual void ToggleFullscreen();
  virtual bool IsFullscreen() const { return fullscreen_; }
  virtual bool IsFixedAspectRatio() const { return fixedAspectRatio_; }
  virtual void SetFixedAspectRatio(bool fixed) { fixedAspectRatio_ = fixed; }

 private:
  // Adjusts the proposed frame of a WM_SIZING message to the aspect ratio.
  void KeepAspectRatio(platform::WindowHandle window, uintptr_t edge, platform::WindowRect& proposed);

  bool fullscreen_ = false;
  bool fixedAspectRatio_ = false;
  bool sizingByHeight_ = false;
};

}  // namespace velmora
