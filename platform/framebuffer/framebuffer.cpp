#include "platform/framebuffer/framebuffer.h"

#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/window/sdl_window_access.h"
#include "platform/window/window_system.h"

namespace velmora::platform {
namespace {

// The window surface in the driver's own memory, never an SDL renderer's texture:
// another seam may own a GL context on the same window, and plain memory is what the
// offscreen and dummy drivers offer anyway.
SDL_Surface* WindowSurface(WindowHandle window) {
  if (!window || !IsWindowAlive(window)) return nullptr;
  SDL_Window* sdl = GetSdlWindow(window);
  if (!sdl) return nullptr;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  return SDL_GetWindowSurface(sdl);
}

// Clips a copy of w x h pixels from (sx, sy) in a source of sw x sh to (dx, dy) in a
// destination of dw x dh. False when nothing is left.
bool ClipCopy(int64_t& dx, int64_t& dy, int64_t& w, int64_t& h, int64_t& sx, int64_t& sy, int64_t sw,
              int64_t sh, int64_t dw, int64_t dh) {
  const int64_t shiftX = std::max({int64_t{0}, -dx, -sx});
  const int64_t shiftY = std::max({int64_t{0}, -dy, -sy});
  dx += shiftX, sx += shiftX, w -= shiftX;
  dy += shiftY, sy += shiftY, h -= shiftY;
  w = std::min({w, sw - sx, dw - dx});
  h = std::min({h, sh - sy, dh - dy});
  return w > 0 && h > 0;
}

}  // namespace

Framebuffer::Framebuffer(WindowHandle window, int32_t width, int32_t height)
    : window_(window), width_(width), height_(height) {}

Framebuffer::~Framebuffer() = default;

std::unique_ptr<Framebuffer> Framebuffer::Create(WindowHandle window, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  std::unique_ptr<Framebuffer> framebuffer(new (std::nothrow) Framebuffer(window, width, height));
  if (!framebuffer) return nullptr;
  try {
    framebuffer->pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return framebuffer;
}

bool Framebuffer::Present(int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t srcX,
                          int32_t srcY) {
  SDL_Surface* target = WindowSurface(window_);
  if (!target) return true;
  int64_t dx = dstX, dy = dstY, w = width, h = height, sx = srcX, sy = srcY;
  if (!ClipCopy(dx, dy, w, h, sx, sy, width_, height_, target->w, target->h)) return false;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width_, height_, 32, GetPitch(),
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (!source) return true;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
  SDL_Rect to{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(w), static_cast<int>(h)};
  const bool failed = SDL_BlitSurface(source, &from, target, &to) != 0;
  SDL_FreeSurface(source);
  if (failed || SDL_UpdateWindowSurfaceRects(GetSdlWindow(window_), &to, 1) != 0) return true;
  ++presents_;
  return false;
}

bool Framebuffer::ReadWindow(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) const {
  SDL_Surface* shown = WindowSurface(window_);
  if (!shown || shown->w < 1 || shown->h < 1) return true;
  std::vector<uint8_t> copy(static_cast<size_t>(shown->w) * static_cast<size_t>(shown->h) * 4);
  if (SDL_LockSurface(shown) != 0) return true;
  const bool failed =
      SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                        SDL_PIXELFORMAT_ARGB8888, copy.data(), shown->w * 4) != 0;
  SDL_UnlockSurface(shown);
  if (failed) return true;
  // A window shows no alpha, whatever its surface keeps in the fourth byte.
  for (size_t i = 3; i < copy.size(); i += 4) copy[i] = 255;
  pixels.swap(copy);
  width = shown->w;
  height = shown->h;
  return false;
}

}  // namespace velmora::platform
