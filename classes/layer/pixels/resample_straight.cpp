/*
 * Fills the target by copying source rows when the walk steps along the axes without scaling.
 * ResampleStraight checks the walk and works out the clipped column range once, since every row
 * shares it. CopyRow then writes each row as zeros, copied source bytes with mask-scaled alpha,
 * and zeros again. Rows outside the source's vertical bounds are zeroed whole.
 */
#include "classes/layer/pixels/resample_straight.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "classes/layer/pixels/resample_walk.h"

namespace velmora {
namespace {

constexpr int32_t kOne = 0x10000;

// Only bits 8 to 15 are tested, as the filter's weights read no others, so u = 0x30080 counts as
// whole (0x300 & 255 = 0).
bool IsWholePixel(int32_t fixed) {
  return ((static_cast<uint32_t>(fixed) >> 8) & 255) == 0;
}

// The source row's pixels [xBegin, xEnd) of the target row, the rest transparent.
void CopyRow(uint8_t* out, const uint8_t* from, const uint8_t* mask, int32_t width, int32_t xBegin,
             int32_t xEnd, int32_t bytesPerPixel) {
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  std::memset(out, 0, static_cast<size_t>(xBegin) * bpp);
  std::memcpy(out + static_cast<size_t>(xBegin) * bpp, from, static_cast<size_t>(xEnd - xBegin) * bpp);
  if (mask) {
    for (int32_t x = xBegin; x < xEnd; ++x) {
      uint8_t& alpha = out[static_cast<size_t>(x) * 4 + 3];
      // Only reached with 4-byte pixels. The mask pointer starts at column xBegin, hence x -
      // xBegin.
      alpha = static_cast<uint8_t>((alpha * (mask[x - xBegin] + 1)) >> 8);
    }
  }
  std::memset(out + static_cast<size_t>(xEnd) * bpp, 0, static_cast<size_t>(width - xEnd) * bpp);
}

}  // namespace

bool ResampleStraight(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
                      bool filter) {
  const bool alongTheAxes =
      walk.uStepX == kOne && walk.vStepX == 0 && walk.uStepY == 0 && walk.vStepY == kOne;
  if (!alongTheAxes || (filter && !(IsWholePixel(walk.u) && IsWholePixel(walk.v)))) return false;
  const int32_t sx0 = FixedWhole(static_cast<uint32_t>(walk.u));
  const int32_t sy0 = FixedWhole(static_cast<uint32_t>(walk.v));
  // kLastWhole is 32767, the largest whole part of a positive 16.16 value. A walk passing it would
  // wrap to negative coordinates pixel by pixel, so it is left to the per-pixel code.
  constexpr int64_t kLastWhole = INT32_MAX >> 16;
  if (static_cast<int64_t>(sx0) + target.width - 1 > kLastWhole ||
      static_cast<int64_t>(sy0) + target.height - 1 > kLastWhole)
    return false;

  const int32_t bpp = source.bytesPerPixel;
  const bool masked = source.mask != nullptr && bpp == 4;
  // Example: left 5, right 20, sx0 2, width 10 give xBegin 3 and xEnd 10, so target columns 3 to 9
  // read source 5 to 11. Clamping xEnd to at least xBegin keeps the copied length from going
  // negative.
  const int32_t xBegin = std::clamp(source.left - sx0, 0, target.width);
  const int32_t xEnd = std::clamp(source.right + 1 - sx0, xBegin, target.width);
  for (int32_t y = 0; y < target.height; ++y) {
    uint8_t* out = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
    const int32_t sy = sy0 + y;
    // xBegin == xEnd means no column of the source is reached, so the row is all transparent.
    if (sy < source.top || sy > source.bottom || xBegin == xEnd) {
      std::memset(out, 0, static_cast<size_t>(target.width) * static_cast<size_t>(bpp));
      continue;
    }
    const ptrdiff_t sx = static_cast<ptrdiff_t>(sx0) + xBegin;
    const uint8_t* from = source.pixels + static_cast<ptrdiff_t>(sy) * source.pitch + sx * bpp;
    const uint8_t* mask = masked ? source.mask + static_cast<ptrdiff_t>(sy) * source.maskPitch + sx : nullptr;
    CopyRow(out, from, mask, target.width, xBegin, xEnd, bpp);
  }
  return true;
}

}  // namespace velmora
