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
// A framebuffer made in the window composes straight into the window's own surface
// while that has the framebuffer's size and a 32-bit layout: a frame is then shown
// without copying it and the picture takes no memory besides the window's. When the
// window's surface goes (its size changed, the window is destroyed) the picture moves
// into memory of its own, whole, and moves back at a Present once the window has a
// surface of its size again; the owner is told after each move, since GetPixels
// changes. In the window, the picture and what ReadWindow reads are one memory, so a
// part drawn but not yet presented reads back too.
//
// Works under every SDL video driver that gives a window a surface: x11 (also under
// xvfb-run), wayland, offscreen and dummy. A framebuffer without a window is memory
// only and shows nothing.
//
// Does not: scale, follow a change of the window's size (the copy is clipped to the
// window as it is; the picture keeps its size), wait for the display's refresh, or share the window with a GL
// context drawing at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/window/window_types.h"

struct SDL_Surface;

namespace velmora::platform {

class Framebuffer {
 public:
  // The largest framebuffer made: 16384 x 16384 pixels, 1 GiB.
  static constexpr int32_t MAX_SIDE = 16384;

  // Null when a side is not in 1 to MAX_SIDE or the memory cannot be had. The window
  // may be null; it is not owned and must outlive every Present.
  static std::unique_ptr<Framebuffer> Create(WindowHandle window, int32_t width, int32_t height);
  // As Create, composing in the window's surface when it can (see above); `moved` is
  // called, on the thread that drives the window, after the pixels moved.
  static std::unique_ptr<Framebuffer> CreateInWindow(WindowHandle window, int32_t width, int32_t height,
                                                     std::function<void()> moved);
  ~Framebuffer();
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  uint8_t* GetPixels() { return pixels_; }
  // True while the picture is the window's own surface.
  bool IsInWindowSurface() const { return surface_ != nullptr; }
  WindowHandle GetWindow() const { return window_; }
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
  bool ReadWindow(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

  // Moves the picture of every framebuffer in the window's surface into memory of its
  // own: the window layer calls it before it destroys the window.
  static void LeaveWindowSurfaces(WindowHandle window);

 private:
  Framebuffer(WindowHandle window, int32_t width, int32_t height);

  // The window's surface while it is usable: remade after a size change, when the
  // picture in it is first moved out. Null when there is none.
  SDL_Surface* CurrentWindowSurface();
  // A black picture in memory of its own; false when the memory cannot be had.
  bool TakeOwnMemory();
  // Whether the picture can live in `surface`.
  bool Fits(const SDL_Surface* surface) const;
  void LeaveWindowSurface();
  void EnterWindowSurface(SDL_Surface* surface);

  WindowHandle window_;
  int32_t width_;
  int32_t height_;
  uint8_t* pixels_ = nullptr;
  std::vector<uint8_t> own_;        // the pixels while not in the window's surface
  SDL_Surface* surface_ = nullptr;  // the window's surface holding the pixels
  bool inWindow_ = false;           // made to compose in the window's surface
  std::function<void()> moved_;
  uint64_t presents_ = 0;
};

}  // namespace velmora::platform
