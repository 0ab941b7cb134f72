/*
 * Picks once, on first call, the widest blend row set this processor runs: AVX-512, then AVX2,
 * then SSE2, else the reference.
 */
#include "classes/layer/pixels/blendrows.h"

namespace velmora {

const BlendRowSet& FastestBlendRows() {
  static const BlendRowSet* const kChosen = [] {
    if (const BlendRowSet* set = Avx512BlendRows()) return set;
    if (const BlendRowSet* set = Avx2BlendRows()) return set;
    if (const BlendRowSet* set = Sse2BlendRows()) return set;
    return &ReferenceBlendRows();
  }();
  return *kChosen;
}

}  // namespace velmora
