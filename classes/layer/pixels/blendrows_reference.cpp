// The blend kernels, one byte at a time, exactly as the formulas read. `>> 8` on a
// signed value is an arithmetic shift (it rounds toward minus infinity); `/ 256` only
// ever divides non-negative values.
#include "classes/layer/pixels/blendrows.h"

namespace velmora {
namespace {

// The alpha byte is the fourth of each pixel; ForEachColour writes only bytes 0 to 2, so the
// target's alpha never changes.
constexpr int kAlpha = 3;

// Only the upper end is capped: the add and screen sums it receives are never negative, and d + s
// tops out at 510.
int Sat(int x) {
  return x >= 256 ? 255 : x;
}

// Applies `blend`(d, s, A) to the three colour bytes of every pixel; with `skipClear`
// a pixel whose source alpha is 0 is left alone.
template <bool skipClear, typename Blend>
void ForEachColour(uint8_t* target, const uint8_t* source, int32_t width, Blend blend) {
  for (int32_t i = 0; i < width; ++i, target += 4, source += 4) {
    const int a = source[kAlpha];
    // Skipping clear pixels also keeps the multiply kernels from darkening them: MultiplyArgb with
    // a = 0 would give (d * 255) >> 8, so d = 200 would become 199.
    if (skipClear && a == 0) continue;
    for (int c = 0; c < 3; ++c) target[c] = static_cast<uint8_t>(blend(target[c], source[c], a));
  }
}

void NormalArgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  // The arithmetic shift rounds a negative difference toward minus infinity: d = 200, s = 0, a =
  // 128 gives 200 + (-25600 >> 8) = 100, while d = 0, s = 255, a = 255 gives 65025 >> 8 = 254.
  ForEachColour<true>(t, s, w, [](int d, int s, int a) { return d + (((s - d) * a) >> 8); });
}

void NormalArgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<true>(t, s, w, [m](int d, int s, int a) { return d + (((((s - d) * m) >> 8) * a) >> 8); });
}

void NormalRgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  // Source alpha is ignored: every pixel, transparent ones included, moves toward the source by m
  // alone.
  ForEachColour<false>(t, s, w, [m](int d, int s, int) { return d + (((s - d) * m) >> 8); });
}

void AddArgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  ForEachColour<true>(t, s, w, [](int d, int s, int a) { return Sat(d + s * a / 256); });
}

void AddArgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<true>(t, s, w, [m](int d, int s, int a) { return Sat(d + ((((m * s) >> 8) * a) >> 8)); });
}

void AddRgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  ForEachColour<false>(t, s, w, [](int d, int s, int) { return Sat(d + s); });
}

void AddRgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<false>(t, s, w, [m](int d, int s, int) { return Sat(d + ((m * s) >> 8)); });
}

void MultiplyArgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  // A white source leaves k = 0 and the result (d * 255) >> 8, which is one below any nonzero d.
  ForEachColour<true>(t, s, w, [](int d, int s, int a) { return (d * (255 - (((255 - s) * a) >> 8))) >> 8; });
}

void MultiplyArgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<true>(
      t, s, w, [m](int d, int s, int a) { return (d * (255 - (((((255 - s) * m) >> 8) * a) >> 8))) >> 8; });
}

void MultiplyRgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  ForEachColour<false>(t, s, w, [](int d, int s, int) { return (d * s) >> 8; });
}

void MultiplyRgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<false>(t, s, w, [m](int d, int s, int) { return (d * (255 - ((m * (255 - s)) >> 8))) >> 8; });
}

// Pixels are stored blue first, so blue lands in the low byte and red in bits 16 to 23, the layout
// of the key.
uint32_t LowColour(const uint8_t* pixel) {
  return pixel[0] | (pixel[1] << 8) | (static_cast<uint32_t>(pixel[2]) << 16);
}

void ColorKey(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t key) {
  for (int32_t i = 0; i < w; ++i, t += 4, s += 4) {
    // Only the colour is matched; source alpha is neither checked nor copied, so a key-coloured
    // pixel leaves the target untouched whatever its alpha.
    if (LowColour(s) == key) continue;
    for (int c = 0; c < 3; ++c) t[c] = s[c];
  }
}

void ColorKeyFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t key) {
  for (int32_t i = 0; i < w; ++i, t += 4, s += 4) {
    if (LowColour(s) == key) continue;
    // Same fade as NormalRgbFade: the bytes promote to int, so t = 10, s = 0, m = 128 gives 10 +
    // (-1280 >> 8) = 5.
    for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(t[c] + (((s[c] - t[c]) * m) >> 8));
  }
}

void ScreenArgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  ForEachColour<true>(t, s, w, [](int d, int s, int a) {
    const int x = s * a / 256;
    return Sat(d + x - x * d / 256);
  });
}

void ScreenArgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<true>(t, s, w, [m](int d, int s, int a) {
    const int x = (((m * s) >> 8) * a) >> 8;
    return Sat(d + x - ((x * d) >> 8));
  });
}

void ScreenRgb(uint8_t* t, const uint8_t* s, int32_t w, int32_t, uint32_t) {
  ForEachColour<false>(t, s, w, [](int d, int s, int) { return Sat(d + s - s * d / 256); });
}

void ScreenRgbFade(uint8_t* t, const uint8_t* s, int32_t w, int32_t m, uint32_t) {
  ForEachColour<false>(t, s, w, [m](int d, int s, int) {
    const int x = (m * s) >> 8;
    return Sat(d + x - ((x * d) >> 8));
  });
}

}  // namespace

const char* BlendKernelName(BlendKernel kernel) {
  static const char* const kNames[kBlendKernelCount] = {
      "NormalArgb",   "NormalArgbFade", "NormalRgbFade",    "AddArgb",     "AddArgbFade",     "AddRgb",
      "AddRgbFade",   "MultiplyArgb",   "MultiplyArgbFade", "MultiplyRgb", "MultiplyRgbFade", "ColorKey",
      "ColorKeyFade", "ScreenArgb",     "ScreenArgbFade",   "ScreenRgb",   "ScreenRgbFade"};
  return kNames[static_cast<int32_t>(kernel)];
}

const BlendRowSet& ReferenceBlendRows() {
  // Built once on first call; the entries must follow BlendKernel's order, since operator[]
  // indexes the array by the enumerator's value.
  static const BlendRowSet kSet = {
      "reference",
      {NormalArgb, NormalArgbFade, NormalRgbFade, AddArgb, AddArgbFade, AddRgb, AddRgbFade, MultiplyArgb,
       MultiplyArgbFade, MultiplyRgb, MultiplyRgbFade, ColorKey, ColorKeyFade, ScreenArgb, ScreenArgbFade,
       ScreenRgb, ScreenRgbFade}};
  return kSet;
}

}  // namespace velmora
