#include "classes/text/textkeeps.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// A linear map of the plane: (x, y) -> (a x + b y, c x + d y).
struct Linear {
  double a = 1, b = 0, c = 0, d = 1;

  // This map after turning by `degrees` and scaling by 16.16 `xscale`, `yscale`, as a
  // display object's own transform does (rotation outside, scale inside).
  Linear Then(int32_t degrees, int32_t xscale, int32_t yscale) const {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double cosine = std::cos(radians), sine = std::sin(radians);
    const double sx = xscale / 65536.0, sy = yscale / 65536.0;
    // R(radians) * S(sx, sy)
    const double ra = cosine * sx, rb = -sine * sy, rc = sine * sx, rd = cosine * sy;
    return {a * ra + b * rc, a * rb + b * rd, c * ra + d * rc, c * rb + d * rd};
  }
};

constexpr double kMostSide = 1 << 16;

}  // namespace

int64_t TextKeeps::PreparedCopyBytes(int32_t width, int32_t height, const CTextProperty& property,
                                     int32_t screenWidth, int32_t screenHeight) {
  // A display object of a scale below one step draws nothing, nor anything inside it.
  if (width <= 0 || height <= 0 || property.entirexscale < 1 || property.entireyscale < 1 ||
      property.xscale < 1 || property.yscale < 1)
    return 0;
  const Linear map = Linear()
                         .Then(property.entirerotate, property.entirexscale, property.entireyscale)
                         .Then(property.rotate, property.xscale, property.yscale);
  // The box around the turned cell, a pixel more each way for the rounding of its
  // corners.
  double boxWidth = std::abs(map.a) * width + std::abs(map.b) * height + 1.0;
  double boxHeight = std::abs(map.c) * width + std::abs(map.d) * height + 1.0;
  // No render target is larger than a picture may be on any side.
  double mostWidth = kMostSide, mostHeight = kMostSide;
  if (screenWidth > 0 && screenHeight > 0) {
    mostWidth = std::min(mostWidth, static_cast<double>(screenWidth));
    mostHeight = std::min(mostHeight, static_cast<double>(screenHeight));
  }
  boxWidth = std::min(boxWidth, mostWidth);
  boxHeight = std::min(boxHeight, mostHeight);
  // Glyph pages hold four bytes a pixel, and so does their copy. A quarter turn leaves
  // sines and cosines a rounding away from whole numbers.
  const double slack = 1e-6;
  return static_cast<int64_t>(std::ceil(boxWidth - slack) * std::ceil(boxHeight - slack)) * 4;
}

}  // namespace velmora
