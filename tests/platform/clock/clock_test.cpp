/*
 * Checks the millisecond clock: the real one is non-zero and advancing. ScopedFakeClock starts at
 * 1000, also drives CTimer, skips 0 when it wraps, and hands back the real clock when it leaves
 * scope.
 */
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include "classes/system/ctimer.h"

namespace velmora::platform {
namespace {

TEST(Clock, RealClockMovesForwardAndIsNeverZero) {
  uint32_t first = ClockMilliseconds();
  EXPECT_NE(first, 0u);
  // The cast keeps the difference right across a wrap of the 32-bit count.
  EXPECT_LE(static_cast<uint32_t>(ClockMilliseconds() - first), 1000u);
}

TEST(Clock, FakeClockReplacesTheRealOneAndSkipsZero) {
  {
    ScopedFakeClock clock;
    EXPECT_EQ(CTimer::GetInstance()->GetTime(), 1000u);
    clock.Advance(17);
    EXPECT_EQ(CTimer::GetInstance()->GetTime(), 1017u);
    clock.Set(0xFFFFFFFFu);
    clock.Advance(1);  // wraps to 0, which the clock never answers
    EXPECT_EQ(ClockMilliseconds(), 1u);
  }
  EXPECT_GT(ClockMilliseconds(), 1u);
}

}  // namespace
}  // namespace velmora::platform
