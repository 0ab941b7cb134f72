// The values that a display object's scales and rotation may take while its tweens
// run, beside the ones it holds now: what the copies its drawing keeps are weighed by
// (keptcopies.h), for a tween moves them over its whole course, its easing's overshoot
// included, frame after frame.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora {

struct TransformReach {
  // The values from low to high; none while nothing reaches any.
  struct Range {
    double low = 0.0;
    double high = 0.0;
    bool set = false;

    void Include(double value) {
      low = set ? std::min(low, value) : value;
      high = set ? std::max(high, value) : value;
      set = true;
    }
    void Include(const Range& other) {
      if (!other.set) return;
      Include(other.low);
      Include(other.high);
    }
  };

  void Widen(const TransformReach& other) {
    xScale.Include(other.xScale);
    yScale.Include(other.yScale);
    angle.Include(other.angle);
  }

  // 16.16 fixed point, as the display object keeps them.
  Range xScale;
  Range yScale;
  // Degrees, as given to SetRotate.
  Range angle;
};

// The values a tween from `from` to `to` along the easing curve `ease` (easing.h)
// passes, its loops and swings included: the curve's lowest and highest points over a
// pass, and both ends.
TransformReach::Range TweenedRange(int32_t ease, double from, double to);

}  // namespace velmora
