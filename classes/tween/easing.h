// The easing curves of tweens: the straight line (id 0) and 30 curves (ids 1 to 30).
//
// Every curve gives the value at time t of a pass of length d that starts at b and
// changes by c. The constants are single-precision values used as doubles, so that
// the curves match the ones games were tuned with to the last bit.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Ids outside 1..30 give the straight line.
double Ease(int32_t id, double t, double b, double c, double d);

// The id of a curve by the name scripts give it ("easein_quad" is 1 ... "easeinout_bounce"
// is 30); 0, the straight line, for any other text.
int32_t EaseIdByName(const std::string& name);

double EaseOutBounce(double t, double b, double c, double d);
double EaseInBounce(double t, double b, double c, double d);

}  // namespace velmora
