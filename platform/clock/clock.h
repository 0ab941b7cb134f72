// The millisecond clock: stands in for the multimedia timer.
//
// Offers a wrapping 32-bit millisecond count from CLOCK_MONOTONIC. The engine treats
// a time of 0 as "not started" or "no wait", so the clock never reads 0: the one
// millisecond of each wrap that would read 0 reads 1. Holding the timer resolution
// has nothing to do on Linux. Tests may put a fake source in place of the real one.
#pragma once

#include <cstdint>

namespace velmora::platform {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint32_t Milliseconds() = 0;
};

// The current time in milliseconds; never 0.
uint32_t ClockMilliseconds();

// Replaces the real clock (nullptr puts it back). The caller keeps the source alive.
void SetClockSource(ClockSource* source);

// A clock that moves only when told to; starts at 1000.
class FakeClock : public ClockSource {
 public:
  uint32_t Milliseconds() override { return now_; }
  void Set(uint32_t now) { now_ = now; }
  void Advance(uint32_t milliseconds) { now_ += milliseconds; }

 private:
  uint32_t now_ = 1000;
};

// Holds a fake clock in place for the lifetime of the object.
class ScopedFakeClock : public FakeClock {
 public:
  ScopedFakeClock() { SetClockSource(this); }
  ~ScopedFakeClock() override { SetClockSource(nullptr); }
};

}  // namespace velmora::platform
