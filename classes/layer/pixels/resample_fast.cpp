// The resampler: a layer drawn without scaling or rotation at a whole-pixel position
// is a copy of rows (resample_straight.cpp); otherwise the four-neighbour blend of
// 32-bit pixels runs on 128-bit vectors: both pairs of neighbours are widened to
// 16-bit lanes, each product is shifted down on its own as in the definition, and the
// four terms are summed. Everything else (one-byte pixels, the nearest-pixel copy, the
// edges) is the reference's own code path, one pixel at a time.
#include <cstddef>
#include <cstring>

#include "classes/layer/pixels/resample.h"
#include "classes/layer/pixels/resample_straight.h"
#include "classes/layer/pixels/resample_walk.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace velmora {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Weights of the four neighbours, as the definition gives them, in 16-bit lanes:
// top = (w00 x4, w10 x4), bottom = (w01 x4, w11 x4).
inline void Weights(uint32_t u, uint32_t v, __m128i& top, __m128i& bottom) {
  const int fx = static_cast<int>((u >> 8) & 255);
  const int fy = static_cast<int>((v >> 8) & 255);
  const int w00 = (((255 - fx) * (256 - fy)) >> 8) + 1;
  const int w10 = ((fx * (256 - fy)) >> 8) + 1;
  const int w01 = (((255 - fx) * (fy + 1)) >> 8) + 1;
  const int w11 = ((fx * (fy + 1)) >> 8) + 1;
  top = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(w00)),
                           _mm_set1_epi16(static_cast<int16_t>(w10)));
  bottom = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(w01)),
                              _mm_set1_epi16(static_cast<int16_t>(w11)));
}

// The interpolated pixel in the low four 16-bit lanes.
inline __m128i Blend4(const uint8_t* p00, int32_t pitch, __m128i wTop, __m128i wBottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)), zero);
  const __m128i bottom =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00 + pitch)), zero);
  const __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(top, wTop), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(bottom, wBottom), 8));
  return _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
}

}  // namespace

void Resample(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
              bool filter) {
  if (ResampleStraight(target, source, walk, filter)) return;
  if (source.bytesPerPixel != 4 || !filter) {
    ResampleReference(target, source, walk, filter);
    return;
  }
  const bool masked = source.mask != nullptr;
  ForEachSample(
      target, walk,
      [&](uint8_t* out, uint32_t u, uint32_t v) {
        const int32_t sx = FixedWhole(u);
        const int32_t sy = FixedWhole(v);
        if (IsOutside(source, sx, sy)) {
          std::memset(out, 0, 4);
          return;
        }
        const uint8_t* p00 = source.pixels + static_cast<ptrdiff_t>(sy) * source.pitch + sx * 4;
        const uint8_t* k00 =
            masked ? source.mask + static_cast<ptrdiff_t>(sy) * source.maskPitch + sx : nullptr;
        if (sx + 1 > source.right || sy + 1 > source.bottom) {
          CopyNearest(out, p00, k00, 4);
          return;
        }
        __m128i wTop;
        __m128i wBottom;
        Weights(u, v, wTop, wBottom);
        const __m128i pixel = Blend4(p00, source.pitch, wTop, wBottom);
        const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
        std::memcpy(out, &packed, 4);
        if (masked) {
          const uint8_t* k01 = k00 + source.maskPitch;
          const int a = out[3];
          const int w00 = _mm_extract_epi16(wTop, 0);
          const int w10 = _mm_extract_epi16(wTop, 4);
          const int w01 = _mm_extract_epi16(wBottom, 0);
          const int w11 = _mm_extract_epi16(wBottom, 4);
          const int k =
              ((k00[0] * w00) >> 8) + ((k00[1] * w10) >> 8) + ((k01[0] * w01) >> 8) + ((k01[1] * w11) >> 8);
          out[3] = static_cast<uint8_t>((a * (k + 1)) >> 8);
        }
      },
      4);
}

#else

void Resample(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
              bool filter) {
  if (ResampleStraight(target, source, walk, filter)) return;
  ResampleReference(target, source, walk, filter);
}

#endif

}  // namespace velmora
