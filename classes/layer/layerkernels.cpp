/*
 * Blends a blit rectangle of one 32-bit surface into another by running one row kernel from the
 * fastest set over each row of the block, with both surfaces locked.
 */
#include "classes/layer/layerkernels.h"

#include <cstdint>

#include "classes/graphics/cblitrect.h"
#include "classes/graphics/isurface.h"

namespace velmora {
namespace {

bool Inside(const ISurface& surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The sums are taken in 64 bits, so a position near the int32 limit plus a width cannot wrap to
  // a small value and pass.
  return x >= 0 && y >= 0 && static_cast<int64_t>(x) + width <= surface.GetWidth() &&
         static_cast<int64_t>(y) + height <= surface.GetHeight();
}

}  // namespace

void BlendSurfaceRect(ISurface& target, ISurface& source, const CBlitRect& blit, BlendKernel kernel,
                      int32_t alpha, int32_t colorKey) {
  if (!blit.IsValid() || target.GetBytesPerPixel() != 4 || source.GetBytesPerPixel() != 4) return;
  if (!Inside(target, blit.dstX, blit.dstY, blit.width, blit.height) ||
      !Inside(source, blit.srcX, blit.srcY, blit.width, blit.height)) {
    return;
  }
  const BlendRow row = FastestBlendRows()[kernel];
  const uint32_t key = static_cast<uint32_t>(colorKey) & 0x00FFFFFFu;
  target.Lock();
  source.Lock();
  for (int32_t r = 0; r < blit.height; ++r) {
    uint8_t* to = target.GetRow(blit.dstY + r);
    const uint8_t* from = source.GetRow(blit.srcY + r);
    // A missing row ends the loop; rows already blended stay blended, and both surfaces are still
    // unlocked below.
    if (!to || !from) break;
    row(to + blit.dstX * 4, from + blit.srcX * 4, blit.width, alpha, key);
  }
  target.Unlock();
  source.Unlock();
}

}  // namespace velmora
