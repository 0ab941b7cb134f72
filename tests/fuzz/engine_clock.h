// The game thread's processor clock that the slot-save watch runs the engine on, in
// place of the thread's own (the seam of platform/clock/cpu_clock.h): each read moves it
// by kStep, or by the processor time that the thread spent since the last read where
// that is more.
//
// The engine reads the clock before and after each block of a load from elsewhere, and
// each time long work asks the budget (after every MiB of counted work, of pixels or of
// rows): a block costs a step, and a step more at each ask. So a load's budget is spent
// after the same blocks and the same asks on every machine wherever each stretch between
// two reads takes less than a step, as plain blocks and a MiB of comparisons or of a
// compile do; and never later than the thread's own time would spend it, so that what a
// budget lets run takes no longer than it did on the thread's own clock, and the watch's
// limits of time hold as they did. A seed meant to spend the budget spends it by the count
// of its blocks and asks alone (kBudgetSteps of them); one meant for a bound of a block's
// own keeps far below that count.
//
// Read on the game thread, whose watch installs it; another thread that reads it gets its
// own processor time.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/clock/cpu_clock.h"

namespace velmora::fuzz {

class EngineClock : public platform::CpuClockSource {
 public:
  // A quarter of a millisecond: more than most plain blocks of the sanitizer builds and a
  // MiB of comparisons take, beside other work too, and less than a MiB of a compile or
  // of pixels, which the thread's own time then counts. A budget of a second is four
  // thousand steps.
  static constexpr uint64_t kStep = 250000;

  // Installed in place of the clock that was, which comes back with its end.
  EngineClock();
  ~EngineClock() override;
  EngineClock(const EngineClock&) = delete;
  EngineClock& operator=(const EngineClock&) = delete;

  uint64_t Nanoseconds() override;
  // The steps a budget of `nanoseconds` holds.
  static constexpr uint64_t StepsIn(uint64_t nanoseconds) { return nanoseconds / kStep; }

 private:
  platform::CpuClockSource* replaced_;
  pthread_t thread_;
  uint64_t now_ = 0;
  uint64_t lastSpent_ = 0;
};

// The processor time that the calling thread has spent, in nanoseconds: the thread's own
// clock, whatever clock the engine reads.
uint64_t ThreadProcessorNanoseconds();

}  // namespace velmora::fuzz
