#include "classes/layer/transformreach.h"

#include <array>
#include <cmath>

#include "classes/tween/easing.h"

namespace velmora {
namespace {

constexpr int32_t kCurves = 31;
// Points of a pass at which a curve is read: the elastic curves, the quickest, turn
// every 0.3 of a pass, so a step of 1/4096 misses less than 1e-5 of their swing.
constexpr int32_t kSamples = 4096;
// Beyond the lowest and highest points read, for what lies between them.
constexpr double kMargin = 1e-3;

struct Extremes {
  double low = 0.0;
  double high = 1.0;
  bool known = false;
};

// The lowest and highest value a curve takes over a pass from 0 that changes by 1, read
// once for each curve that a tween uses.
const Extremes& ExtremesOf(int32_t ease) {
  static std::array<Extremes, kCurves> curves;
  Extremes& curve = curves[static_cast<size_t>(ease >= 0 && ease < kCurves ? ease : 0)];
  if (curve.known) return curve;
  for (int32_t i = 0; i <= kSamples; ++i) {
    const double value = Ease(ease, static_cast<double>(i) / kSamples, 0.0, 1.0, 1.0);
    if (!std::isfinite(value)) continue;
    curve.low = std::min(curve.low, value);
    curve.high = std::max(curve.high, value);
  }
  curve.low -= kMargin;
  curve.high += kMargin;
  curve.known = true;
  return curve;
}

}  // namespace

TransformReach::Range TweenedRange(int32_t ease, double from, double to) {
  const Extremes& curve = ExtremesOf(ease);
  const double change = to - from;
  TransformReach::Range range;
  range.Include(from);
  range.Include(to);
  // A swing back runs the curve from the end to the start.
  for (const double fraction : {curve.low, curve.high, 1.0 - curve.low, 1.0 - curve.high})
    range.Include(from + change * fraction);
  return range;
}

}  // namespace velmora
