// The blend kernels on 512-bit vectors: sixteen pixels a step, on processors with
// AVX-512BW. Compiled and offered like the AVX2 set (see blendrows_avx2.cpp).
#include <cstdint>

#include "classes/layer/pixels/blendrows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")

namespace velmora {
namespace {

struct Avx512 {
  using V = __m512i;
  static constexpr int32_t kPixels = 16;

  static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
  static V Zero() { return _mm512_setzero_si512(); }
  static V Set16(int32_t x) { return _mm512_set1_epi16(static_cast<int16_t>(x)); }
  static V Set32(uint32_t x) { return _mm512_set1_epi32(static_cast<int32_t>(x)); }
  static V Set64(uint64_t x) { return _mm512_set1_epi64(static_cast<int64_t>(x)); }
  static V WidenLo(V v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
  static V WidenHi(V v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
  static V Narrow(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
  static V BroadcastAlpha(V w) {
    // Bytes 6, 7 (four times), then 14, 15 (four times), in every 128-bit lane.
    const V control = _mm512_set4_epi32(0x0F0E0F0E, 0x0F0E0F0E, 0x07060706, 0x07060706);
    return _mm512_shuffle_epi8(w, control);
  }
  static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
  static V Mul(V a, V b) { return _mm512_mullo_epi16(a, b); }
  static V Shr8(V a) { return _mm512_srli_epi16(a, 8); }
  static V Shl8(V a) { return _mm512_slli_epi16(a, 8); }
  static V And(V a, V b) { return _mm512_and_si512(a, b); }
  // Masks travel as vectors of all-ones or all-zero bytes, as in the other sets.
  static V CmpEq32(V a, V b) { return _mm512_maskz_set1_epi32(_mm512_cmpeq_epi32_mask(a, b), -1); }
  static bool NoneSet(V v, V mask) { return _mm512_test_epi32_mask(v, mask) == 0; }
  static bool AllSet(V mask) { return _mm512_movepi8_mask(mask) == ~0ull; }
  static V Select(V mask, V ifSet, V ifClear) {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(mask), ifClear, ifSet);
  }
  static V AddSaturated(V a, V b) { return _mm512_adds_epu8(a, b); }
};

}  // namespace
}  // namespace velmora

#include "classes/layer/pixels/blendrows_simd.h"

namespace velmora {
namespace {

BlendRowSet MakeAvx512Set() {
  return MakeBlendRowSet<Avx512>("avx512");
}

}  // namespace
}  // namespace velmora

#pragma GCC pop_options

namespace velmora {

const BlendRowSet* Avx512BlendRows() {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) return nullptr;
  static const BlendRowSet kSet = MakeAvx512Set();
  return &kSet;
}

}  // namespace velmora

#else

namespace velmora {
const BlendRowSet* Avx512BlendRows() {
  return nullptr;
}
}  // namespace velmora

#endif
