// The resampler of software layer drawing: fills a target image by walking the source
// in 16.16 fixed point, with bilinear filtering and an optional 8-bit mask merged into
// the alpha byte.
//
// Target pixel (x, y) reads the source at u = u0 + x * uStepX + y * uStepY (and v
// alike), reached by additions. Its whole part (sx, sy) picks the pixel; outside the
// bounds the target pixel becomes 0. With filtering, and while (sx + 1, sy + 1) is
// inside the bounds, the four neighbours are weighted by the fraction's top eight
// bits, each product shifted down on its own; otherwise the nearest pixel is copied.
// The bounds must lie inside the source and the mask (the caller clips them).
#pragma once

#include <cstdint>

namespace velmora {

struct ResampleSource {
  const uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  // 4 (blue, green, red, alpha) or 1.
  int32_t bytesPerPixel = 4;
  // One byte per pixel, or null; only with 4 bytes per pixel.
  const uint8_t* mask = nullptr;
  int32_t maskPitch = 0;
  // Inclusive bounds of the pixels that may be read.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
};

struct ResampleTarget {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Source coordinates in 16.16 fixed point.
struct ResampleWalk {
  int32_t u = 0;
  int32_t v = 0;
  int32_t uStepX = 0x10000;
  int32_t vStepX = 0;
  int32_t uStepY = 0;
  int32_t vStepY = 0x10000;
};

// The definition, one byte at a time.
void ResampleReference(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
                       bool filter);
// The same bytes, faster.
void Resample(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
              bool filter);

}  // namespace velmora
