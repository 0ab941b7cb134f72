// The walk over the target shared by the resamplers: 16.16 source coordinates that
// advance by additions, wrapping modulo 2^32 rather than overflowing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classes/layer/pixels/resample.h"

namespace velmora {

// The whole part of a 16.16 coordinate, rounded toward minus infinity.
inline int32_t FixedWhole(uint32_t fixed) {
  return static_cast<int32_t>(fixed) >> 16;
}

inline bool IsOutside(const ResampleSource& source, int32_t sx, int32_t sy) {
  return sx < source.left || sx > source.right || sy < source.top || sy > source.bottom;
}

// The nearest source pixel, its alpha scaled by the mask byte `k` when there is one.
inline void CopyNearest(uint8_t* out, const uint8_t* pixel, const uint8_t* k, int32_t bytesPerPixel) {
  for (int32_t b = 0; b < bytesPerPixel; ++b) out[b] = pixel[b];
  if (k) out[3] = static_cast<uint8_t>((pixel[3] * (k[0] + 1)) >> 8);
}

// Calls sample(pixel address, u, v) for every target pixel, row by row.
template <typename Sample>
void ForEachSample(const ResampleTarget& target, const ResampleWalk& walk, const Sample& sample,
                   int32_t bytesPerPixel) {
  uint32_t rowU = static_cast<uint32_t>(walk.u);
  uint32_t rowV = static_cast<uint32_t>(walk.v);
  for (int32_t y = 0; y < target.height; ++y) {
    uint8_t* out = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
    uint32_t u = rowU;
    uint32_t v = rowV;
    for (int32_t x = 0; x < target.width; ++x, out += bytesPerPixel) {
      sample(out, u, v);
      u += static_cast<uint32_t>(walk.uStepX);
      v += static_cast<uint32_t>(walk.vStepX);
    }
    rowU += static_cast<uint32_t>(walk.uStepY);
    rowV += static_cast<uint32_t>(walk.vStepY);
  }
}

}  // namespace velmora
