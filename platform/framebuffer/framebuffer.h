// A memory framebuffer shown in a window: stands in for GDI's DIB section, its memory
// device context and BitBlt.
//
// Offers a fixed-size block of 32-bit pixels (0xAARRGGBB words, blue first in memory,
// rows top-down without gaps) that the engine composes into, and a copy of any part
// of it into the window's client area at one pixel per pixel, clipped to the window,
// through SDL's window surface. The fourth byte of a pixel is not shown. What the
// window shows can be read back (tests read the screen this way); a window has no
// alpha, so the fourth byte reads 255.
//
// Works under every SDL video driver that gives a window a surface: x11 (also under
// xvfb-run), wayland, offscreen and dummy. A framebuffer without a window is memory
// only and shows nothing.
//
// Does not: scale, follow a change of the window's size (the copy is clipped to the
// window as it is), wait for the display's refresh, or share the window with a GL
// context drawing at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/window_types.h"

namespace velmora::platform {

class Framebuffer {
 public:
  // The largest framebuffer made: 16384 x 16384 pixels, 1 GiB.
  static constexpr int32_t MAX_SIDE = 16384;

  // Null when a side is not in 1 to MAX_SIDE or the memory cannot be had. The window
  // may be null; it is not owned and must outlive every Present.
  static std::unique_ptr<Framebuffer> Create(WindowHandle window, int32_t width, int32_t height);
  ~Framebuffer();
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  uint8_t* GetPixels() { return pixels_.data(); }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetPitch() const { return width_ * 4; }

  // Copies width x height pixels from (srcX, srcY) of the framebuffer to (dstX, dstY)
  // of the client area and shows them. Parts outside either are left out. True when
  // nothing could be shown: no window, a window that has gone, or no window surface.
  bool Present(int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t srcX, int32_t srcY);
  // The whole framebuffer at the top-left corner of the client area.
  bool Present() { return Present(0, 0, width_, height_, 0, 0); }
  // How many copies reached the window so far.
  uint64_t GetPresentCount() const { return presents_; }

  // What the window's client area shows now, as 32-bit pixels in the framebuffer's
  // layout (rows top-down, fourth byte 255). True on failure, the outputs untouched.
  bool ReadWindow(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) const;

 private:
  Framebuffer(WindowHandle window, int32_t width, int32_t height);

  WindowHandle window_;
  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> pixels_;
  uint64_t presents_ = 0;
};

}  // namespace velmora::platform
