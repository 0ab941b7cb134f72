#include "classes/graphics/isurface.h"

#include "classes/graphics/ipixelbudget.h"

namespace velmora {

bool ISurface::Admits(int64_t width, int64_t height, PIXEL_BITS pixelBits) const {
  // Within the limits, which the back-ends ask first, the product fits 64 bits.
  return !admission_ || !admission_->Refuses(width * height * BytesPerPixel(pixelBits));
}

}  // namespace velmora
