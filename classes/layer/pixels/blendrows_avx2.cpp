// The blend kernels on 256-bit vectors: eight pixels a step, on processors with AVX2.
// Only this file's own functions are compiled for AVX2 (see blendrows_simd.h); the
// set is offered only when the processor reports AVX2.
#include <cstdint>

#include "classes/layer/pixels/blendrows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace velmora {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr int32_t kPixels = 8;

  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set16(int32_t x) { return _mm256_set1_epi16(static_cast<int16_t>(x)); }
  static V Set32(uint32_t x) { return _mm256_set1_epi32(static_cast<int32_t>(x)); }
  static V Set64(uint64_t x) { return _mm256_set1_epi64x(static_cast<int64_t>(x)); }
  // Within each 128-bit half, as the pack below: the pair keeps the pixel order.
  static V WidenLo(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static V WidenHi(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static V Narrow(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
  // Each pixel's 16-bit alpha lane into its four lanes, in one shuffle.
  static V BroadcastAlpha(V w) {
    const V control = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                       7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(w, control);
  }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Shr8(V a) { return _mm256_srli_epi16(a, 8); }
  static V Shl8(V a) { return _mm256_slli_epi16(a, 8); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  static bool NoneSet(V v, V mask) { return _mm256_testz_si256(v, mask) != 0; }
  static bool AllSet(V mask) { return _mm256_movemask_epi8(mask) == -1; }
  static V Select(V mask, V ifSet, V ifClear) { return _mm256_blendv_epi8(ifClear, ifSet, mask); }
  static V AddSaturated(V a, V b) { return _mm256_adds_epu8(a, b); }
};

}  // namespace
}  // namespace velmora

#include "classes/layer/pixels/blendrows_simd.h"

namespace velmora {
namespace {

BlendRowSet MakeAvx2Set() {
  return MakeBlendRowSet<Avx2>("avx2");
}

}  // namespace
}  // namespace velmora

#pragma GCC pop_options

namespace velmora {

const BlendRowSet* Avx2BlendRows() {
  if (!__builtin_cpu_supports("avx2")) return nullptr;
  static const BlendRowSet kSet = MakeAvx2Set();
  return &kSet;
}

}  // namespace velmora

#else

namespace velmora {
const BlendRowSet* Avx2BlendRows() {
  return nullptr;
}
}  // namespace velmora

#endif
