/*
 * Wraps CWindow creation with one retry that fits the screen. Switches between the window's own
 * style and a borderless popup the size of the screen. Reshapes WM_SIZING proposals so the client
 * area keeps aspectRatio_.
 */
#include "classes/gui/win32/cgamewindow.h"

#include <cmath>

#include "platform/window/window_system.h"

namespace velmora {

bool CGameWindow::Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                         const std::string& className, const std::string& title, uint32_t style,
                         int32_t showCommand, platform::WindowHandle parent) {
  // CWindow::Create returns false on success, which is passed straight back; only a failure leads
  // to the retry.
  if (!CWindow::Create(x, y, width, height, icon, className, title, style, showCommand, parent)) return false;
  // What the failed attempt measured.
  int32_t availableWidth = screenWidth_ - frameExtraWidth_;
  int32_t availableHeight = screenHeight_ - frameExtraHeight_;
  // A screen-sized request did not fail for its size; nothing smaller would help.
  if (width <= 0 || height <= 0 || availableWidth <= 0 || availableHeight <= 0) return true;
  // Example: 1280x720 (ratio 1.78) on a 1366x768 screen with 10 by 68 of frame leaves 1356x700
  // (ratio 1.94). The game is the narrower, so the height is kept, the width becomes 1244 and x
  // becomes 61.
  float game = static_cast<float>(width) / static_cast<float>(height);
  float screen = static_cast<float>(availableWidth) / static_cast<float>(availableHeight);
  int32_t newWidth, newHeight;
  if (game < screen) {
    newWidth = static_cast<int32_t>(std::floor(static_cast<float>(availableHeight) * game + 0.5f));
    newHeight = availableHeight;
    x = (screenWidth_ - newWidth) / 2;
    y = 0;
  } else {
    newWidth = availableWidth;
    newHeight = static_cast<int32_t>(std::floor(static_cast<float>(availableWidth) / game + 0.5f));
    x = 0;
    y = (screenHeight_ - newHeight) / 2;
  }
  return CWindow::Create(x, y, newWidth, newHeight, icon, className, title, style, showCommand, parent);
}

void CGameWindow::ToggleFullscreen() {
  const uint32_t flags = platform::SWP_SHOWWINDOW | platform::SWP_FRAMECHANGED | platform::SWP_NOCOPYBITS;
  if (!fullscreen_) {
    fullscreen_ = true;
    platform::SetWindowStyle(window_, platform::WS_POPUP | platform::WS_CLIPCHILDREN);
    platform::SetWindowPlacement(window_, platform::ZOrder::kTop, 0, 0, screenWidth_, screenHeight_, flags);
    return;
  }
  fullscreen_ = false;
  // The window stays hidden while its style changes back; SWP_SHOWWINDOW in the placement shows it
  // again.
  platform::ShowNativeWindow(window_, platform::SW_HIDE);
  platform::SetWindowStyle(window_, style_);
  // width_ and height_ are the client size, so AdjustWindowRect turns them into the frame size for
  // the restored style.
  platform::WindowRect frame{0, 0, width_, height_};
  platform::AdjustWindowRect(frame, style_);
  platform::SetWindowPlacement(window_, platform::ZOrder::kNotTopmost, x_, y_, frame.Width(), frame.Height(),
                               flags);
}

bool CGameWindow::OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam, intptr_t&) {
  if (message == platform::WM_SIZING && fixedAspectRatio_ && lParam)
    KeepAspectRatio(window, wParam, *reinterpret_cast<platform::WindowRect*>(lParam));
  // Always passes the message on; the sizing rectangle is adjusted in place.
  return true;
}

void CGameWindow::KeepAspectRatio(platform::WindowHandle window, uintptr_t edge,
                                  platform::WindowRect& proposed) {
  using namespace platform;
  int32_t frameWidth, frameHeight;
  MeasureFrameExtras(width_, height_, style_, frameWidth, frameHeight);
  WindowRect current = GetWindowRect(window);
  // After a height-led drag, width leads only when top and bottom stayed put; otherwise width
  // leads as soon as a side moves. A corner drag moves both, so it follows whichever dimension led
  // last.
  bool widthDrives = sizingByHeight_ ? (proposed.top == current.top && proposed.bottom == current.bottom)
                                     : (proposed.left != current.left || proposed.right != current.right);
  if (widthDrives) {
    int32_t clientWidth = proposed.Width() - frameExtraWidth_;
    // Example: ratio 1.6 and a client width of 800 give a client height of 500. Side and
    // bottom-corner drags move the bottom edge; top-corner drags move the top edge.
    int32_t clientHeight = static_cast<int32_t>(static_cast<float>(clientWidth) / aspectRatio_);
    switch (edge) {
      case WMSZ_LEFT:
      case WMSZ_RIGHT:
      case WMSZ_BOTTOMLEFT:
      case WMSZ_BOTTOMRIGHT:
        proposed.bottom = proposed.top + clientHeight + frameExtraHeight_;
        break;
      case WMSZ_TOPLEFT:
      case WMSZ_TOPRIGHT:
        proposed.top = proposed.bottom - clientHeight - frameExtraHeight_;
        break;
      default:
        break;
    }
    sizingByHeight_ = false;
  } else {
    int32_t clientHeight = proposed.Height() - frameExtraHeight_;
    int32_t clientWidth = static_cast<int32_t>(static_cast<float>(clientHeight) * aspectRatio_);
    switch (edge) {
      case WMSZ_TOP:
      case WMSZ_TOPRIGHT:
      case WMSZ_BOTTOM:
      case WMSZ_BOTTOMRIGHT:
        proposed.right = proposed.left + clientWidth + frameExtraWidth_;
        break;
      case WMSZ_TOPLEFT:
      case WMSZ_BOTTOMLEFT:
        proposed.left = proposed.right - clientWidth - frameExtraWidth_;
        break;
      default:
        break;
    }
    sizingByHeight_ = true;
  }
}

}  // namespace velmora
