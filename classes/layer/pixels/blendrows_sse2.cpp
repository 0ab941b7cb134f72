// The blend kernels on 128-bit vectors: four pixels a step. Every x86-64 processor
// runs them.
#include <cstdint>

#include "classes/layer/pixels/blendrows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace velmora {
namespace {

struct Sse2 {
  using V = __m128i;
  static constexpr int32_t kPixels = 4;

  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Set16(int32_t x) { return _mm_set1_epi16(static_cast<int16_t>(x)); }
  static V Set32(uint32_t x) { return _mm_set1_epi32(static_cast<int32_t>(x)); }
  static V Set64(uint64_t x) { return _mm_set1_epi64x(static_cast<int64_t>(x)); }
  static V WidenLo(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static V WidenHi(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static V Narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
  static V BroadcastAlpha(V w) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xFF), 0xFF); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mul(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Shr8(V a) { return _mm_srli_epi16(a, 8); }
  static V Shl8(V a) { return _mm_slli_epi16(a, 8); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  // NoneSet is true when every 32-bit lane of v & mask is zero: movemask takes one bit per byte of
  // the compare, so 0xFFFF means all four lanes matched zero.
  static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  static bool NoneSet(V v, V mask) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
  }
  // Reads a compare result, whose bytes are all ones or all zeros; 0xFFFF means every byte is set.
  static bool AllSet(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
  // A bitwise blend: set mask bits take ifSet, clear ones take ifClear, so a per-lane compare
  // picks whole pixels.
  static V Select(V mask, V ifSet, V ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
  }
  // Adds bytes, clamping each at 255 rather than wrapping.
  static V AddSaturated(V a, V b) { return _mm_adds_epu8(a, b); }
};

}  // namespace
}  // namespace velmora

#include "classes/layer/pixels/blendrows_simd.h"

namespace velmora {

// Built once, on the first call, as a function-local static whose initialization C++ runs only
// once even across threads.
const BlendRowSet* Sse2BlendRows() {
  static const BlendRowSet kSet = MakeBlendRowSet<Sse2>("sse2");
  return &kSet;
}

}  // namespace velmora

#else

namespace velmora {
// Without SSE2 there is no set, and the caller gets null.
const BlendRowSet* Sse2BlendRows() {
  return nullptr;
}
}  // namespace velmora

#endif
