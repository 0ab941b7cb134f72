/*
 * Keeps a picture in memory as the renderer's screen. Start sizes it and blackens it. While a
 * target is set, Clear and GetRenderTarget act on that target, but Capture always copies the
 * picture itself.
 */
#include "engine/stage/offscreenrenderer.h"

#include "classes/geometry/crect.h"
#include "classes/graphics/cblitrect.h"

namespace velmora {

bool COffscreenRenderer::Start(int32_t width, int32_t height) {
  // Init's true result means failure and is passed on; only a picture that was made is cleared to
  // black.
  if (CSurface::Init(width, height, PIXEL_X8R8G8B8, FLAG_RENDER_TARGET)) return true;
  CSurface::Clear();
  return false;
}

void COffscreenRenderer::Clear() {
  if (target_) {
    target_->Clear();
  } else {
    CSurface::Clear();
  }
}

ISurface* COffscreenRenderer::GetRenderTarget() {
  return target_ ? target_ : this;
}

void COffscreenRenderer::Capture(ISurface* destination) {
  if (!destination) return;
  const int32_t width = CSurface::GetWidth(), height = CSurface::GetHeight();
  if (destination->Init(width, height, PIXEL_X8R8G8B8, 0)) return;
  const CRect whole(0, 0, width, height, true);
  CopySurfaceRect(destination, this, CBlitRect(whole, whole, nullptr, nullptr));
}

}  // namespace velmora
