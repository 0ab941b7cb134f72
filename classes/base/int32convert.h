// Conversions to int32 that stay defined for every input: out-of-range values
// saturate and NaN gives 0, where a plain cast would be undefined. In range they give
// exactly what the cast (or floor) gives.
#pragma once

#include <cmath>
#include <cstdint>

namespace velmora {

inline int32_t ClampToInt32(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

inline int32_t TruncToInt32(double value) {
  if (!(value == value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

inline int32_t FloorToInt32(double value) {
  return TruncToInt32(std::floor(value));
}

// A 16.16 fixed-point value, truncated toward zero.
inline int32_t ToFixed16(float value) {
  return TruncToInt32(static_cast<double>(value * 65536.0f));
}

}  // namespace velmora
