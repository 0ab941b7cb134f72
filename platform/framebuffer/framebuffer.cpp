#include "platform/framebuffer/framebuffer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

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

// The framebuffers composing in a window's surface. SDL remakes a window's surface,
// giving back the old memory, at the first SDL_GetWindowSurface after the window's
// size changed; it reports the change at once, while the old memory is still there,
// through the event watch below. Game thread only, as the window layer.
std::vector<Framebuffer*>& InWindow() {
  static std::vector<Framebuffer*> framebuffers;
  return framebuffers;
}

int WatchSizeChanges(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return 0;
  SDL_Window* sdl = SDL_GetWindowFromID(event->window.windowID);
  if (!sdl) return 0;
  for (Framebuffer* framebuffer : InWindow())
    if (GetSdlWindow(framebuffer->GetWindow()) == sdl)
      Framebuffer::LeaveWindowSurfaces(framebuffer->GetWindow());
  return 0;
}

}  // namespace

Framebuffer::Framebuffer(WindowHandle window, int32_t width, int32_t height)
    : window_(window), width_(width), height_(height) {}

Framebuffer::~Framebuffer() {
  if (!inWindow_) return;
  auto& framebuffers = InWindow();
  framebuffers.erase(std::remove(framebuffers.begin(), framebuffers.end(), this), framebuffers.end());
  if (framebuffers.empty()) SDL_DelEventWatch(WatchSizeChanges, nullptr);
}

std::unique_ptr<Framebuffer> Framebuffer::Create(WindowHandle window, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  std::unique_ptr<Framebuffer> framebuffer(new (std::nothrow) Framebuffer(window, width, height));
  if (!framebuffer || !framebuffer->TakeOwnMemory()) return nullptr;
  return framebuffer;
}

bool Framebuffer::TakeOwnMemory() {
  try {
    own_.assign(static_cast<size_t>(GetPitch()) * static_cast<size_t>(height_), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pixels_ = own_.data();
  return true;
}

std::unique_ptr<Framebuffer> Framebuffer::CreateInWindow(WindowHandle window, int32_t width, int32_t height,
                                                         std::function<void()> moved) {
  if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  std::unique_ptr<Framebuffer> framebuffer(new (std::nothrow) Framebuffer(window, width, height));
  if (!framebuffer) return nullptr;
  SDL_Surface* surface = framebuffer->CurrentWindowSurface();
  if (framebuffer->Fits(surface)) {
    // A new picture is black, as one in memory of its own.
    std::memset(surface->pixels, 0, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
    framebuffer->surface_ = surface;
    framebuffer->pixels_ = static_cast<uint8_t*>(surface->pixels);
  } else if (!framebuffer->TakeOwnMemory()) {
    return nullptr;
  }
  framebuffer->inWindow_ = true;
  framebuffer->moved_ = std::move(moved);
  auto& framebuffers = InWindow();
  if (framebuffers.empty()) SDL_AddEventWatch(WatchSizeChanges, nullptr);
  framebuffers.push_back(framebuffer.get());
  return framebuffer;
}

void Framebuffer::LeaveWindowSurfaces(WindowHandle window) {
  for (Framebuffer* framebuffer : InWindow())
    if (framebuffer->window_ == window) framebuffer->LeaveWindowSurface();
}

bool Framebuffer::Fits(const SDL_Surface* surface) const {
  return surface && surface->pixels && surface->w == width_ && surface->h == height_ &&
         surface->pitch == GetPitch() && !SDL_MUSTLOCK(surface) &&
         (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
          surface->format->format == SDL_PIXELFORMAT_RGB888);
}

SDL_Surface* Framebuffer::CurrentWindowSurface() {
  if (surface_) {
    // A size change not reported through the watch (none is known) must not free the
    // picture under its users either.
    int w = 0, h = 0;
    SDL_Window* sdl = window_ && IsWindowAlive(window_) ? GetSdlWindow(window_) : nullptr;
    if (sdl) SDL_GetWindowSize(sdl, &w, &h);
    if (!sdl || w != surface_->w || h != surface_->h) LeaveWindowSurface();
  }
  return WindowSurface(window_);
}

void Framebuffer::LeaveWindowSurface() {
  if (!surface_) return;
  // The window's memory is still there: SDL gives it back at the next
  // SDL_GetWindowSurface or when it destroys the window, both after this.
  own_.assign(pixels_, pixels_ + static_cast<size_t>(GetPitch()) * static_cast<size_t>(height_));
  pixels_ = own_.data();
  surface_ = nullptr;
  if (moved_) moved_();
}

void Framebuffer::EnterWindowSurface(SDL_Surface* surface) {
  std::memcpy(surface->pixels, own_.data(), own_.size());
  surface_ = surface;
  pixels_ = static_cast<uint8_t*>(surface->pixels);
  std::vector<uint8_t>().swap(own_);
  if (moved_) moved_();
}

bool Framebuffer::Present(int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t srcX,
                          int32_t srcY) {
  SDL_Surface* target = CurrentWindowSurface();
  if (!target) return true;
  // A block shown at another place than its own would change the picture in the
  // window's surface: that copy is made from memory of its own.
  if (surface_ && (dstX != srcX || dstY != srcY)) {
    LeaveWindowSurface();
    target = CurrentWindowSurface();
    if (!target) return true;
  } else if (inWindow_ && !surface_ && Fits(target) && dstX == srcX && dstY == srcY) {
    EnterWindowSurface(target);
  }
  int64_t dx = dstX, dy = dstY, w = width, h = height, sx = srcX, sy = srcY;
  if (!ClipCopy(dx, dy, w, h, sx, sy, width_, height_, target->w, target->h)) return false;
  SDL_Rect from{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
  SDL_Rect to{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(w), static_cast<int>(h)};
  if (!surface_) {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels_, width_, height_, 32, GetPitch(),
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (!source) return true;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const bool failed = SDL_BlitSurface(source, &from, target, &to) != 0;
    SDL_FreeSurface(source);
    if (failed) return true;
  }
  if (SDL_UpdateWindowSurfaceRects(GetSdlWindow(window_), &to, 1) != 0) return true;
  ++presents_;
  return false;
}

bool Framebuffer::ReadWindow(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
  SDL_Surface* shown = CurrentWindowSurface();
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
