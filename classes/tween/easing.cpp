/*
 * Computes the easing curves. Ease picks a closed-form curve by id and feeds it either x = t / d,
 * the fraction of the pass, or u = t / (d / 2), the time in half passes. The unnamed helpers hold
 * the in-out curves and the curves that need guards at t = 0 or t = d. EaseIdByName maps script
 * names onto the same ids in family order.
 */
#include "classes/tween/easing.h"

#include <cmath>

namespace velmora {
namespace {

// Half pi, pi and twice pi rounded to single precision.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
// The back curves' overshoot 1.70158 and its in-out factor 1.525, single precision.
constexpr double kOvershoot = 1.7015800476074219;
constexpr double kInOutOvershootFactor = 1.524999976158142;
// Elastic periods as fractions of the pass: 0.3 single, and 0.3 single times 1.5 for the
// in-out curve (which is not the single-precision 0.45).
constexpr double kElasticPeriod = 0.30000001192092896;
constexpr double kInOutElasticPeriod = 0.45000001788139343;
// Bounce thresholds 1/2.75, 2/2.75, 2.5/2.75 and offsets 1.5/2.75, 2.25/2.75,
// 2.625/2.75, single precision.
constexpr double kBounceEdge1 = 0.3636363744735718;
constexpr double kBounceEdge2 = 0.7272727489471436;
constexpr double kBounceEdge3 = 0.9090909361839294;
constexpr double kBounceOffset1 = 0.5454545617103577;
constexpr double kBounceOffset2 = 0.8181818127632141;
constexpr double kBounceOffset3 = 0.9545454382896423;

double Square(double x) {
  return x * x;
}
double Cube(double x) {
  return x * x * x;
}
double Fourth(double x) {
  return Square(Square(x));
}
double Fifth(double x) {
  return Fourth(x) * x;
}

// Example: t = 250, b = 10, c = 100, d = 1000 gives 10 + 250 * 0.1 = 35.
double Linear(double t, double b, double c, double d) {
  return b + t * (c / d);
}

// The in-out curves run the first half as an in curve and the second as an out curve
// over u, the time in half passes.
double EaseInOutQuad(double u, double b, double c) {
  // Both halves meet at u = 1 with b + c / 2. At u = 1.5 the second half gives -c / 2 * (0.5 *
  // -1.5 - 1) = 0.875 c, and at u = 2 it reaches c.
  return u < 1 ? c / 2 * Square(u) + b : -c / 2 * ((u - 1) * (u - 3) - 1) + b;
}
double EaseInOutCubic(double u, double b, double c) {
  return u < 1 ? c / 2 * Cube(u) + b : c / 2 * (Cube(u - 2) + 2) + b;
}
double EaseInOutQuart(double u, double b, double c) {
  return u < 1 ? c / 2 * Fourth(u) + b : -c / 2 * (Fourth(u - 2) - 2) + b;
}
double EaseInOutQuint(double u, double b, double c) {
  return u < 1 ? c / 2 * Fifth(u) + b : c / 2 * (Fifth(u - 2) + 2) + b;
}

double EaseInExpo(double t, double b, double c, double d) {
  // The formula alone gives b + c / 1024 at t = 0, so the start is pinned to b. EaseOutExpo pins t
  // = d to b + c in the same way.
  return t == 0 ? b : c * std::pow(2.0, 10 * (t / d - 1)) + b;
}
double EaseOutExpo(double t, double b, double c, double d) {
  return t == d ? b + c : c * (1 - std::pow(2.0, -10 * (t / d))) + b;
}
double EaseInOutExpo(double t, double b, double c, double d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  double u = t / (d / 2);
  if (u < 1) return c / 2 * std::pow(2.0, 10 * (u - 1)) + b;
  return c / 2 * (2 - std::pow(2.0, -10 * (u - 1))) + b;
}

double EaseInOutCirc(double u, double b, double c) {
  // At u = 1 both branches give b + c / 2, so the two quarter circles join there.
  if (u < 1) return -c / 2 * (std::sqrt(1 - Square(u)) - 1) + b;
  return c / 2 * (std::sqrt(1 - Square(u - 2)) + 1) + b;
}

double EaseInBack(double x, double b, double c) {
  // The value dips below b before it rises: at x = 0.5 it is about b - 0.088 c.
  return c * Square(x) * ((kOvershoot + 1) * x - kOvershoot) + b;
}
double EaseOutBack(double x, double b, double c) {
  return c * (Square(x - 1) * ((kOvershoot + 1) * (x - 1) + kOvershoot) + 1) + b;
}
double EaseInOutBack(double u, double b, double c) {
  const double r = kOvershoot * kInOutOvershootFactor;
  if (u < 1) return c / 2 * Square(u) * ((r + 1) * u - r) + b;
  return c / 2 * (Square(u - 2) * ((r + 1) * (u - 2) + r) + 2) + b;
}

double EaseInElastic(double t, double b, double c, double d) {
  // p is the wave's period in time units and q is a quarter of it. With the phase shifted by q,
  // the sine is -1 at x = 1, so the growing wave already meets b + c there, and the guard pins
  // that end exactly.
  const double p = d * kElasticPeriod;
  const double q = p / 4;
  const double x = t / d;
  if (t == 0) return b;
  if (x == 1) return b + c;
  return -(c * std::pow(2.0, 10 * (x - 1)) * std::sin((d * (x - 1) - q) * kTwoPi / p)) + b;
}
double EaseOutElastic(double t, double b, double c, double d) {
  const double p = d * kElasticPeriod;
  const double q = p / 4;
  const double x = t / d;
  if (t == 0) return b;
  if (x == 1) return b + c;
  // At t = 0 the sine is -1, which gives c * -1 + c + b = b; the guard above returns that value
  // exactly.
  return c * std::pow(2.0, -10 * x) * std::sin((t - q) * kTwoPi / p) + c + b;
}
double EaseInOutElastic(double t, double b, double c, double d) {
  const double p = d * kInOutElasticPeriod;
  const double q = p / 4;
  const double u = t / (d / 2);
  if (t == 0) return b;
  if (u == 2) return b + c;
  // The phase is measured from the midpoint t = d / 2, where the sine is -1, so both branches give
  // b + c / 2 there and the halves join.
  const double wave = std::sin((d * (u - 1) - q) * kTwoPi / p);
  if (u < 1) return -0.5 * c * std::pow(2.0, 10 * (u - 1)) * wave + b;
  return 0.5 * c * std::pow(2.0, -10 * (u - 1)) * wave + c + b;
}

double EaseInOutBounce(double t, double b, double c, double d) {
  // The first half plays the out-bounce backward at double speed. At t = 0 it reads EaseOutBounce
  // at d, which is c, and gives b; at t = d / 2 it reads it at 0 and gives b + c / 2.
  if (t < d * 0.5) return (c - EaseOutBounce(d - 2 * t, 0, c, d)) * 0.5 + b;
  return EaseOutBounce(2 * t - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

}  // namespace

double EaseOutBounce(double t, double b, double c, double d) {
  const double x = t / d;
  // 7.5625 is 2.75 squared, so the first arc reaches c at x = 1 / 2.75. Each later arc is a
  // narrower parabola centred on its offset: it bottoms at 0.75, 0.9375 or 0.984375 of c and is
  // back at c at its right edge. For example, the last arc at x = 1 gives 0.015625 + 0.984375 = 1.
  if (x < kBounceEdge1) return c * 7.5625 * Square(x) + b;
  if (x < kBounceEdge2) return c * (7.5625 * Square(x - kBounceOffset1) + 0.75) + b;
  if (x < kBounceEdge3) return c * (7.5625 * Square(x - kBounceOffset2) + 0.9375) + b;
  return c * (7.5625 * Square(x - kBounceOffset3) + 0.984375) + b;
}

double EaseInBounce(double t, double b, double c, double d) {
  // This is the out-bounce run backward and flipped: at t = 0 it reads EaseOutBounce(d) = c and
  // gives b.
  return c - EaseOutBounce(d - t, 0, c, d) + b;
}

double Ease(int32_t id, double t, double b, double c, double d) {
  const double x = t / d;
  const double u = t / (d / 2);
  switch (id) {
    case 1:
      return c * Square(x) + b;
    case 2:
      return -c * x * (x - 2) + b;
    case 3:
      return EaseInOutQuad(u, b, c);
    case 4:
      return c * Cube(x) + b;
    case 5:
      return c * (Cube(x - 1) + 1) + b;
    case 6:
      return EaseInOutCubic(u, b, c);
    case 7:
      return c * Fourth(x) + b;
    case 8:
      return -c * (Fourth(x - 1) - 1) + b;
    case 9:
      return EaseInOutQuart(u, b, c);
    case 10:
      return c * Fifth(x) + b;
    case 11:
      return c * (Fifth(x - 1) + 1) + b;
    case 12:
      return EaseInOutQuint(u, b, c);
    case 13:
      return EaseInExpo(t, b, c, d);
    case 14:
      return EaseOutExpo(t, b, c, d);
    case 15:
      return EaseInOutExpo(t, b, c, d);
    case 16:
      return -c * (std::sqrt(1 - Square(x)) - 1) + b;
    case 17:
      return c * std::sqrt(1 - Square(x - 1)) + b;
    case 18:
      return EaseInOutCirc(u, b, c);
    case 19:
      return -c * std::cos(x * kHalfPi) + c + b;
    case 20:
      return c * std::sin(x * kHalfPi) + b;
    case 21:
      return -c / 2 * (std::cos(kPi * x) - 1) + b;
    case 22:
      return EaseInBack(x, b, c);
    case 23:
      return EaseOutBack(x, b, c);
    case 24:
      return EaseInOutBack(u, b, c);
    case 25:
      return EaseInElastic(t, b, c, d);
    case 26:
      return EaseOutElastic(t, b, c, d);
    case 27:
      return EaseInOutElastic(t, b, c, d);
    case 28:
      return EaseInBounce(t, b, c, d);
    case 29:
      return EaseOutBounce(t, b, c, d);
    case 30:
      return EaseInOutBounce(t, b, c, d);
    default:
      return Linear(t, b, c, d);
  }
}

int32_t EaseIdByName(const std::string& name) {
  // Families in the order of their ids, each as in, out, in-out.
  static const char* const kFamilies[] = {"quad", "cubic", "quart", "quint",   "expo",
                                          "circ", "sine",  "back",  "elastic", "bounce"};
  static const char* const kDirections[] = {"easein_", "easeout_", "easeinout_"};
  // Ids count up through the families three at a time. For example, easeout_back, in the eighth
  // family, is 7 * 3 + 2 = 23.
  int32_t id = 1;
  for (const char* family : kFamilies) {
    for (const char* direction : kDirections) {
      if (name == std::string(direction) + family) return id;
      ++id;
    }
  }
  // Names match only exactly, so any other spelling or letter case gives 0.
  return 0;
}

}  // namespace velmora
