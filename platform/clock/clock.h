// The millisecond clock: stands in for the multimedia timer.
//
// Offers a wrapping 32-bit millisecond count from CLOCK_MONOTONIC. The engine treats
// a time of 0 as "not started" or "no wait", so the clock never reads 0: the one
// millisecond of each wrap that would read 0 reads 1. Holding the timer resolution
// has nothing to do on Linux. The same time line is offered in nanoseconds, for the
// frame pacer's deadlines. Tests may put a fake source in place of the real one.
#pragma once

#include <cstdint>

namespace velmora::platform {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint32_t Milliseconds() = 0;
  // The same time line in nanoseconds; a source that knows only milliseconds answers
  // whole ones.
  virtual uint64_t Nanoseconds() { return static_cast<uint64_t>(Milliseconds()) * 1000000u; }
};

// The current time in milliseconds; never 0.
uint32_t ClockMilliseconds();
// The current time in nanoseconds, on the time line of ClockMilliseconds (which is
// this divided by a million and wrapped to 32 bits).
uint64_t ClockNanoseconds();

// Replaces the real clock (nullptr puts it back). The caller keeps the source alive.
void SetClockSource(ClockSource* source);

// A clock that moves only when told to; starts at 1000 ms.
class FakeClock : public ClockSource {
 public:
  uint32_t Milliseconds() override { return static_cast<uint32_t>(now_ / kNanosecondsPerMillisecond); }
  uint64_t Nanoseconds() override { return now_; }
  void Set(uint32_t milliseconds) { now_ = static_cast<uint64_t>(milliseconds) * kNanosecondsPerMillisecond; }
  void Advance(uint32_t milliseconds) {
    now_ += static_cast<uint64_t>(milliseconds) * kNanosecondsPerMillisecond;
  }
  void AdvanceNanoseconds(uint64_t nanoseconds) { now_ += nanoseconds; }
  // Moves to `nanoseconds` unless the clock is past it already.
  void AdvanceTo(uint64_t nanoseconds) {
    if (nanoseconds > now_) now_ = nanoseconds;
  }

 private:
  static constexpr uint64_t kNanosecondsPerMillisecond = 1000000u;
  uint64_t now_ = 1000 * kNanosecondsPerMillisecond;
};

// Holds a fake clock in place for the lifetime of the object.
class ScopedFakeClock : public FakeClock {
 public:
  ScopedFakeClock() { SetClockSource(this); }
  ~ScopedFakeClock() override { SetClockSource(nullptr); }
};

}  // namespace velmora::platform
