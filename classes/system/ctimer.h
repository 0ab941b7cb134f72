// The process-wide millisecond clock. Times wrap about every 49.7 days and are never 0.
#pragma once

#include <cstdint>

namespace velmora {

class CTimer {
 public:
  static CTimer* GetInstance();
  static void ReleaseInstance();

  uint32_t GetTime() const;
  // The same clock in nanoseconds (GetTime is this divided by a million, wrapped), for
  // deadlines finer than a millisecond.
  uint64_t GetTimeNanoseconds() const;

 private:
  CTimer() = default;
  ~CTimer() = default;
};

}  // namespace velmora
