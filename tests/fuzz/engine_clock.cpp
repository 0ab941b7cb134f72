/*
 * The constructor installs this clock as the platform source and the destructor puts back the one
 * it replaced, so clocks nested on one engine must end in reverse order.
 */
#include "tests/fuzz/engine_clock.h"

#include <time.h>

namespace velmora::fuzz {

uint64_t ThreadProcessorNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

EngineClock::EngineClock()
    : replaced_(platform::GetCpuClockSource()),
      thread_(pthread_self()),
      lastSpent_(ThreadProcessorNanoseconds()) {
  platform::SetCpuClockSource(this);
}

EngineClock::~EngineClock() {
  platform::SetCpuClockSource(replaced_);
}

uint64_t EngineClock::Nanoseconds() {
  if (!pthread_equal(pthread_self(), thread_)) return ThreadProcessorNanoseconds();
  const uint64_t spent = ThreadProcessorNanoseconds();
  // A failed or backward read counts as nothing spent: 100000 ns spent still moves now_ by 250000,
  // while 400000 ns moves it by 400000.
  const uint64_t ran = spent > lastSpent_ ? spent - lastSpent_ : 0;
  lastSpent_ = spent;
  now_ += ran > kStep ? ran : kStep;
  return now_;
}

}  // namespace velmora::fuzz
