/*
 * Scales a rectangle of one 32-bit surface into another with bilinear filtering in 16.16 fixed
 * point. ResampleScreenShot checks sizes and formats. When the scale falls below one half on
 * either axis, it resamples into a temporary half-size picture and recurses on that, so each pass
 * steps at most two source pixels. BilinearPass does the work row by row with both surfaces
 * locked, asking the optional RowStop before each row.
 */
#include "engine/stage/screenshotresample.h"

#include <algorithm>
#include <cmath>

#include "classes/graphics/csurface.h"

namespace velmora {
namespace {

// c0 + floor((c1 - c0) * f / 256), per byte.
inline int32_t Mix(int32_t c0, int32_t c1, int32_t f) {
  const int32_t d = (c1 - c0) * f;
  // Rounds toward negative infinity, so results stay between c0 and c1: for d = -10, (10 + 255) /
  // 256 = 1 gives -1, where plain division would give 0.
  return c0 + (d >= 0 ? d / 256 : -((-d + 255) / 256));
}

void BilinearPass(float sx, float sy, float sw, float sh, float dx, float dy, int32_t dw, int32_t dh,
                  ISurface& source, ISurface& destination, RowStop* stop) {
  // Source units per output pixel: sw = 200 and dw = 100 give 200 * 65535 / 100 = 131070, two
  // source pixels per step.
  const int64_t stepX = static_cast<int64_t>(sw * 65535.0f / static_cast<float>(dw));
  const int64_t stepY = static_cast<int64_t>(sh * 65535.0f / static_cast<float>(dh));
  const int64_t startX = static_cast<int64_t>(static_cast<float>(stepX) * dx + sx * 65535.0f);
  int64_t y = static_cast<int64_t>(dy * static_cast<float>(stepY) + sy * 65535.0f);
  const int32_t lastRow = source.GetHeight() - 1, lastColumn = source.GetWidth() - 1;
  const int32_t firstRow = static_cast<int32_t>(dy), firstColumn = static_cast<int32_t>(dx);
  source.Lock();
  destination.Lock();
  const uint64_t rowBytes = static_cast<uint64_t>(dw) * 4;
  for (int32_t r = 0; r < dh; ++r, y += stepY) {
    // The stop is told how many bytes each row writes; once it says stop, later rows are left as
    // they were.
    if (stop && stop->Row(rowBytes)) break;
    uint32_t* out = reinterpret_cast<uint32_t*>(destination.GetRow(firstRow + r));
    if (!out) continue;
    // Rows and columns outside the source (a screen fit that cuts the picture) read
    // the nearest edge.
    const int32_t row = static_cast<int32_t>(std::clamp<int64_t>(y >> 16, 0, lastRow));
    // Bits 8 to 15 are the fraction between this row and the next: y = 0x18000 gives row 1 and fy
    // = 128, halfway.
    const int32_t fy = static_cast<int32_t>((y >> 8) & 0xff);
    const uint8_t* upper = source.GetRow(row);
    // The last row pairs with itself, so the bottom edge repeats instead of reading past the
    // picture.
    const uint8_t* lower = source.GetRow(std::min(row + 1, lastRow));
    if (!upper || !lower) continue;
    for (int32_t c = 0; c < dw; ++c) {
      const int32_t column = firstColumn + c;
      if (column < 0 || column >= destination.GetWidth()) continue;
      const int64_t a = startX + c * stepX;
      const int32_t col = static_cast<int32_t>(std::clamp<int64_t>(a >> 16, 0, lastColumn));
      const int32_t next = std::min(col + 1, lastColumn);
      const int32_t fx = static_cast<int32_t>((a >> 8) & 0xff);
      uint32_t pixel = 0;
      for (int channel = 0; channel < 4; ++channel) {
        const int32_t top = Mix(upper[col * 4 + channel], upper[next * 4 + channel], fx);
        const int32_t bottom = Mix(lower[col * 4 + channel], lower[next * 4 + channel], fx);
        // Every byte, alpha included, is mixed on its own and put back at its own shift.
        pixel |= static_cast<uint32_t>(Mix(top, bottom, fy) & 0xff) << (channel * 8);
      }
      out[column] = pixel;
    }
  }
  destination.Unlock();
  source.Unlock();
}

}  // namespace

void ResampleScreenShot(float sx, float sy, float sw, float sh, float dx, float dy, int32_t dw, int32_t dh,
                        ISurface& source, ISurface& destination, RowStop* stop) {
  // The negated comparisons also turn away NaN sizes.
  if (!(sw > 0.0f) || !(sh > 0.0f) || dw <= 0 || dh <= 0) return;
  if (source.GetBytesPerPixel() != 4 || destination.GetBytesPerPixel() != 4) return;
  if (source.GetWidth() < 1 || source.GetHeight() < 1) return;
  if (static_cast<float>(dw) / sw < 0.5f || static_cast<float>(dh) / sh < 0.5f) {
    // Below one half a bilinear pass would skip source pixels: halve first.
    CSurface half;
    const int32_t halfWidth = static_cast<int32_t>(std::ceil(sw / 2.0f));
    const int32_t halfHeight = static_cast<int32_t>(std::ceil(sh / 2.0f));
    // Made in the source's format so the 4-byte check holds in the recursion; a true result from
    // Init ends the call with nothing drawn.
    if (half.Init(halfWidth, halfHeight, static_cast<ISurface::PIXEL_BITS>(source.GetPixelBits()), 0)) return;
    BilinearPass(sx, sy, sw, sh, 0.0f, 0.0f, halfWidth, halfHeight, source, half, stop);
    // A stop during halving leaves the destination untouched.
    if (stop && stop->Stopped()) return;
    // Example: sw = 1000 to dw = 200 halves to 500 (ratio 0.4, halve again), then to 250 (ratio
    // 0.8), which the final pass takes.
    ResampleScreenShot(0.0f, 0.0f, static_cast<float>(halfWidth), static_cast<float>(halfHeight), dx, dy, dw,
                       dh, half, destination, stop);
    return;
  }
  BilinearPass(sx, sy, sw, sh, dx, dy, dw, dh, source, destination, stop);
}

}  // namespace velmora
