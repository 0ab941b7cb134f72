/*
 * Computes the target one byte at a time. ForEachSample walks the 16.16 coordinates, and for each
 * target pixel the lambda zeroes it when the whole part lies outside the bounds. When filtering,
 * and while the right and lower neighbours are in bounds, it blends the four neighbours with
 * NeighbourWeightsAt and Interpolate; otherwise CopyNearest copies the nearest pixel. With a mask
 * on four-byte pixels, alpha is the interpolated alpha scaled by the interpolated mask byte.
 */
#include <cstddef>
#include <cstring>

#include "classes/layer/pixels/resample.h"
#include "classes/layer/pixels/resample_walk.h"

namespace velmora {
namespace {

struct NeighbourWeights {
  int w00, w10, w01, w11;
};

// Only bits 8 to 15 of each fraction count. At fx = fy = 0 the weights are 256, 1, 1, 1; at fx =
// fy = 128 they are 64, 65, 64, 65.
NeighbourWeights NeighbourWeightsAt(uint32_t u, uint32_t v) {
  const int fx = static_cast<int>((u >> 8) & 255);
  const int fy = static_cast<int>((v >> 8) & 255);
  return {(((255 - fx) * (256 - fy)) >> 8) + 1, ((fx * (256 - fy)) >> 8) + 1,
          (((255 - fx) * (fy + 1)) >> 8) + 1, ((fx * (fy + 1)) >> 8) + 1};
}

// Each product is shifted down on its own. With all four at 255 and weights 256, 1, 1, 1, this
// gives 255 + 0 + 0 + 0 = 255.
int Interpolate(int p00, int p10, int p01, int p11, const NeighbourWeights& w) {
  return ((p00 * w.w00) >> 8) + ((p10 * w.w10) >> 8) + ((p01 * w.w01) >> 8) + ((p11 * w.w11) >> 8);
}

}  // namespace

void ResampleReference(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
                       bool filter) {
  const int32_t bpp = source.bytesPerPixel;
  const bool masked = source.mask != nullptr && bpp == 4;
  ForEachSample(
      target, walk,
      [&](uint8_t* out, uint32_t u, uint32_t v) {
        const int32_t sx = FixedWhole(u);
        const int32_t sy = FixedWhole(v);
        if (IsOutside(source, sx, sy)) {
          std::memset(out, 0, static_cast<size_t>(bpp));
          return;
        }
        const uint8_t* p00 = source.pixels + static_cast<ptrdiff_t>(sy) * source.pitch + sx * bpp;
        const uint8_t* k00 =
            masked ? source.mask + static_cast<ptrdiff_t>(sy) * source.maskPitch + sx : nullptr;
        if (filter && sx + 1 <= source.right && sy + 1 <= source.bottom) {
          const NeighbourWeights w = NeighbourWeightsAt(u, v);
          const uint8_t* p01 = p00 + source.pitch;
          // With a mask, only the three colour bytes are blended here; byte 3 is worked out below.
          const int32_t colours = masked ? 3 : bpp;
          for (int32_t c = 0; c < colours; ++c) {
            out[c] = static_cast<uint8_t>(Interpolate(p00[c], p00[bpp + c], p01[c], p01[bpp + c], w));
          }
          if (masked) {
            const uint8_t* k01 = k00 + source.maskPitch;
            const int a = Interpolate(p00[3], p00[7], p01[3], p01[7], w);
            const int k = Interpolate(k00[0], k00[1], k01[0], k01[1], w);
            // A mask of 255 keeps a (a * 256 >> 8), and 0 makes it 0.
            out[3] = static_cast<uint8_t>((a * (k + 1)) >> 8);
          }
          return;
        }
        CopyNearest(out, p00, k00, bpp);
      },
      bpp);
}

}  // namespace velmora
