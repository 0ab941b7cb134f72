/*
 * Composes frames in a platform framebuffer tied to the window and shows them from there. Init
 * makes the framebuffer and points the surface's rows at its pixels. The framebuffer calls
 * AttachFramebuffer again whenever it remakes its pixels. Present hands on the whole picture, and
 * BltRect hands on only the clipped block.
 */
#include "classes/graphics/win32/cgdirenderer.h"

#include "classes/geometry/crect.h"
#include "classes/graphics/cblitrect.h"
#include "platform/window/window_system.h"

namespace velmora {

// The renderer is its own target until SetRenderTarget names another.
CGdiRenderer::CGdiRenderer() : renderTarget_(this) {}

CGdiRenderer::~CGdiRenderer() {
  Release();
}

void CGdiRenderer::Release() {
  // Rows are detached before the framebuffer that owns them goes.
  DetachPixels();
  framebuffer_.reset();
  window_ = nullptr;
}

bool CGdiRenderer::Init(platform::WindowHandle window) {
  Release();
  if (!window || !platform::IsWindowAlive(window)) return true;
  const platform::WindowRect client = platform::GetClientRect(window);
  // The picture is composed in the window's own surface where it can be: a frame is
  // then shown without a copy, and the window's memory is the only one it takes.
  framebuffer_ = platform::Framebuffer::CreateInWindow(window, client.right, client.bottom,
                                                       [this] { AttachFramebuffer(); });
  if (!framebuffer_) return true;
  window_ = window;
  AttachFramebuffer();
  return false;
}

void CGdiRenderer::AttachFramebuffer() {
  AttachPixels(framebuffer_->GetPixels(), framebuffer_->GetWidth(), framebuffer_->GetHeight());
}

void CGdiRenderer::Capture(ISurface* destination) {
  if (!destination) return;
  const int32_t width = GetWidth(), height = GetHeight();
  if (destination->Init(width, height, PIXEL_X8R8G8B8, 0)) return;
  const CRect whole(0, 0, width, height, true);
  CopySurfaceRect(destination, this, CBlitRect(whole, whole, nullptr, nullptr));
}

bool CGdiRenderer::BltRect(const IRect& destinationClip, const IRect& sourceClip) {
  const CRect whole(0, 0, GetWidth(), GetHeight(), true);
  const CBlitRect blit(whole, whole, &sourceClip, &destinationClip);
  // An invalid blit means the clips leave no block.
  if (!blit.IsValid()) return true;
  if (framebuffer_)
    framebuffer_->Present(blit.dstX, blit.dstY, blit.width, blit.height, blit.srcX, blit.srcY);
  return false;
}

void CGdiRenderer::Present() {
  if (framebuffer_) framebuffer_->Present();
}

}  // namespace velmora
