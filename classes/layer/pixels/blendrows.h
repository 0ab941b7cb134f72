// The per-row blend kernels of software layer drawing, over rows of 32-bit pixels
// stored as blue, green, red, alpha.
//
// Each kernel blends `width` source pixels onto as many target pixels with integer
// arithmetic: the target's blue, green and red change, its alpha byte never does.
// The reference set is written straight from the formulas and is the definition; the
// vector sets give the same bytes for every input, which the tests check on random
// rows. "Fade" kernels take the layer's opacity m (0..254); the opaque kernels ignore
// it. The colour-key kernels take the key as 0x00RRGGBB.
#pragma once

#include <cstdint>

namespace velmora {

enum class BlendKernel : int32_t {
  kNormalArgb,
  kNormalArgbFade,
  kNormalRgbFade,
  kAddArgb,
  kAddArgbFade,
  kAddRgb,
  kAddRgbFade,
  kMultiplyArgb,
  kMultiplyArgbFade,
  kMultiplyRgb,
  kMultiplyRgbFade,
  kColorKey,
  kColorKeyFade,
  kScreenArgb,
  kScreenArgbFade,
  kScreenRgb,
  kScreenRgbFade,
};
constexpr int32_t kBlendKernelCount = 17;

using BlendRow = void (*)(uint8_t* target, const uint8_t* source, int32_t width, int32_t alpha,
                          uint32_t colorKey);

struct BlendRowSet {
  const char* name;
  BlendRow rows[kBlendKernelCount];

  BlendRow operator[](BlendKernel kernel) const { return rows[static_cast<int32_t>(kernel)]; }
};

const char* BlendKernelName(BlendKernel kernel);

// The scalar definition.
const BlendRowSet& ReferenceBlendRows();
// Null when this processor cannot run the set.
const BlendRowSet* Sse2BlendRows();
const BlendRowSet* Avx2BlendRows();
const BlendRowSet* Avx512BlendRows();
// The fastest set this processor runs; chosen once.
const BlendRowSet& FastestBlendRows();

}  // namespace velmora
