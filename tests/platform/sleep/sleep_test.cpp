/*
 * Checks SleepFor and SleepUntil on the real clock and under ScopedFakeClock and ScopedFakeSleep.
 * Real sleeps last at least the time asked for. A ScopedFakeSleep bound to a fake clock returns at
 * once, counts calls and milliseconds, and moves that clock forward instead.
 */
#include "platform/sleep/sleep.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora::platform {
namespace {

TEST(Sleep, SleepsAtLeastTheTimeAskedFor) {
  auto start = std::chrono::steady_clock::now();
  SleepFor(30);
  // Only a lower bound is checked, since a sleep may overrun.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  SleepFor(0);  // returns at once
}

TEST(Sleep, AFakeSleepMovesAFakeClockInstead) {
  ScopedFakeClock clock;
  {
    ScopedFakeSleep sleep(&clock);
    auto start = std::chrono::steady_clock::now();
    SleepFor(60000);
    SleepFor(5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(sleep.calls(), 2u);
    EXPECT_EQ(sleep.total(), 60005u);
    // The fake clock starts at 1000 ms, so the two sleeps bring it to 1000 + 60005 while almost no
    // real time passes.
    EXPECT_EQ(ClockMilliseconds(), 1000u + 60005u);
  }
  ScopedFakeSleep counting;
  SleepFor(7);
  EXPECT_EQ(counting.total(), 7u);
  // Without a clock the fake sleep still counts the 7 ms, but the clock stays at 61005.
  EXPECT_EQ(ClockMilliseconds(), 61005u);
}

TEST(Sleep, SleepsUntilATimeOfTheClock) {
  // 20000000 ns is 20 ms ahead of now.
  const uint64_t deadline = ClockNanoseconds() + 20000000u;
  SleepUntil(deadline);
  EXPECT_GE(ClockNanoseconds(), deadline);
  auto start = std::chrono::steady_clock::now();
  SleepUntil(deadline - 1000000000u);  // past: returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // On a fake clock's time line the sleep lasts as long as the fake clock has to go.
  ScopedFakeClock clock;
  start = std::chrono::steady_clock::now();
  SleepUntil(clock.Nanoseconds() + 30000000u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  {
    ScopedFakeSleep sleep(&clock);
    SleepUntil(clock.Nanoseconds() + 2500000u);
    // The fake clock starts at 1 s and gains exactly 2.5 ms: the real 30 ms sleep left it where it
    // was, and the fake sleep moved it to the deadline in one call.
    EXPECT_EQ(clock.Nanoseconds(), 1002500000u);
    EXPECT_EQ(sleep.calls(), 1u);
  }
}

}  // namespace
}  // namespace velmora::platform
