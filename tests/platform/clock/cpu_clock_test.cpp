/*
 * Checks ThreadCpuNanoseconds, the calling thread's processor time, against the wall clock. It
 * also checks its fake, ScopedFakeCpuClock, which starts at 0, moves by Advance and adds its step
 * at each read.
 */
#include "platform/clock/cpu_clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clock/clock.h"

namespace velmora::platform {
namespace {

// Spins until the calling thread's processor clock moved `nanoseconds`.
void Spin(uint64_t nanoseconds) {
  const uint64_t until = ThreadCpuNanoseconds() + nanoseconds;
  while (ThreadCpuNanoseconds() < until) {
  }
}

// Work counts; waiting, and another thread's work, do not.
TEST(CpuClock, CountsTheWorkOfTheCallingThreadOnly) {
  const uint64_t wallStart = ClockNanoseconds();
  Spin(10000000);
  EXPECT_GE(ClockNanoseconds() - wallStart, 10000000u);
  const uint64_t afterWork = ThreadCpuNanoseconds();
  std::thread other([] { Spin(50000000); });
  other.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Neither the other thread's 50 ms of spinning nor the 20 ms sleep may add to this thread's
  // time.
  EXPECT_LT(ThreadCpuNanoseconds() - afterWork, 25000000u);
}

TEST(CpuClock, AFakeMovesWhenToldAndByItsStepAtEveryRead) {
  {
    ScopedFakeCpuClock clock;
    EXPECT_EQ(ThreadCpuNanoseconds(), 0u);
    clock.Advance(500);
    EXPECT_EQ(ThreadCpuNanoseconds(), 500u);
    clock.SetStep(7);
    EXPECT_EQ(ThreadCpuNanoseconds(), 507u);
    EXPECT_EQ(ThreadCpuNanoseconds(), 514u);
    // now() answers without reading, so reads() counts the four ThreadCpuNanoseconds calls above.
    EXPECT_EQ(clock.now(), 514u);
    EXPECT_EQ(clock.reads(), 4u);
  }
  EXPECT_GT(ThreadCpuNanoseconds(), 514u);
}

}  // namespace
}  // namespace velmora::platform
