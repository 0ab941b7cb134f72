// The blend kernels of software layer drawing over surfaces: each blends the block of
// a blit rectangle of a 32-bit source into a 32-bit target, row by row, with both
// surfaces locked. The target's alpha bytes never change. Fade kernels take the
// opacity m (0..254); the colour-key kernels take the key as 0x00RRGGBB. Blocks that
// do not lie inside both surfaces, and surfaces that are not 32-bit, draw nothing.
#pragma once

#include <cstdint>

#include "classes/layer/pixels/blendrows.h"

namespace velmora {

class CBlitRect;
class ISurface;

// Blends with the fastest row kernels of this processor.
void BlendSurfaceRect(ISurface& target, ISurface& source, const CBlitRect& blit, BlendKernel kernel,
                      int32_t alpha, int32_t colorKey);

inline void DrawNormalArgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kNormalArgb, 255, 0);
}
inline void DrawNormalArgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kNormalArgbFade, m, 0);
}
inline void DrawNormalRgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kNormalRgbFade, m, 0);
}
inline void DrawAddArgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kAddArgb, 255, 0);
}
inline void DrawAddArgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kAddArgbFade, m, 0);
}
inline void DrawAddRgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kAddRgb, 255, 0);
}
inline void DrawAddRgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kAddRgbFade, m, 0);
}
inline void DrawMultiplyArgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kMultiplyArgb, 255, 0);
}
inline void DrawMultiplyArgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kMultiplyArgbFade, m, 0);
}
inline void DrawMultiplyRgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kMultiplyRgb, 255, 0);
}
inline void DrawMultiplyRgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kMultiplyRgbFade, m, 0);
}
inline void DrawColorKey(ISurface& t, ISurface& s, const CBlitRect& b, int32_t key) {
  BlendSurfaceRect(t, s, b, BlendKernel::kColorKey, 255, key);
}
inline void DrawColorKeyFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t key, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kColorKeyFade, m, key);
}
inline void DrawScreenArgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kScreenArgb, 255, 0);
}
inline void DrawScreenArgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kScreenArgbFade, m, 0);
}
inline void DrawScreenRgb(ISurface& t, ISurface& s, const CBlitRect& b) {
  BlendSurfaceRect(t, s, b, BlendKernel::kScreenRgb, 255, 0);
}
inline void DrawScreenRgbFade(ISurface& t, ISurface& s, const CBlitRect& b, int32_t m) {
  BlendSurfaceRect(t, s, b, BlendKernel::kScreenRgbFade, m, 0);
}

}  // namespace velmora
