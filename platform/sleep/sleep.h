// Sleeping: stands in for Sleep.
//
// Offers: suspends the calling thread for a number of milliseconds (nanosleep, resumed
// after an interrupting signal so that the whole time passes), or until a time of the
// clock's nanosecond line (platform/clock), which wakes on that time however long the
// caller took to get here. Tests may put a fake in place that only counts, and moves a
// fake clock on by the time slept, so that code which sleeps until the clock reaches a
// time ends at once.
// Does not: give up the rest of a time slice for 0 milliseconds as Windows does; 0
// returns at once.
#pragma once

#include <cstdint>

#include "platform/clock/clock.h"

namespace velmora::platform {

class SleepSource {
 public:
  virtual ~SleepSource() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual void SleepUntil(uint64_t nanoseconds) = 0;
};

void SleepFor(uint32_t milliseconds);
// Returns once ClockNanoseconds has reached `nanoseconds` (at once when it has).
void SleepUntil(uint64_t nanoseconds);

// Replaces the real sleep (nullptr puts it back). The caller keeps the source alive.
void SetSleepSource(SleepSource* source);

// A sleep that returns at once, counting the calls and the time asked for, and moving
// `clock` on by that time (or to the time asked for) when one is given.
class FakeSleep : public SleepSource {
 public:
  explicit FakeSleep(FakeClock* clock = nullptr) : clock_(clock) {}
  void Sleep(uint32_t milliseconds) override {
    ++calls_;
    nanoseconds_ += static_cast<uint64_t>(milliseconds) * 1000000u;
    if (clock_) clock_->Advance(milliseconds);
  }
  void SleepUntil(uint64_t nanoseconds) override {
    ++calls_;
    if (!clock_) return;
    const uint64_t now = clock_->Nanoseconds();
    if (nanoseconds > now) nanoseconds_ += nanoseconds - now;
    clock_->AdvanceTo(nanoseconds);
  }
  uint32_t calls() const { return calls_; }
  // The time slept, in whole milliseconds.
  uint64_t total() const { return nanoseconds_ / 1000000u; }

 private:
  FakeClock* clock_;
  uint32_t calls_ = 0;
  uint64_t nanoseconds_ = 0;
};

// Holds a fake sleep in place for the lifetime of the object.
class ScopedFakeSleep : public FakeSleep {
 public:
  explicit ScopedFakeSleep(FakeClock* clock = nullptr) : FakeSleep(clock) { SetSleepSource(this); }
  ~ScopedFakeSleep() override { SetSleepSource(nullptr); }
};

}  // namespace velmora::platform
