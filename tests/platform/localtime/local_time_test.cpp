/*
 * Checks that ToLocalTime fills a std::tm from Unix seconds under the TZ in effect. It returns
 * false on success, and true when the time has no calendar form. CalendarNow gives the real time
 * unless a ScopedFakeCalendar fixes it.
 */
#include "platform/localtime/local_time.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace velmora::platform {
namespace {

// Central European time with its summer time, written out so that no zone database is
// needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(LocalTime, FollowsTheTimeZoneAndItsSummerTime) {
  test::ScopedEnv zone("TZ", kCentralEurope);
  const struct {
    int64_t seconds;
    int year, month, day, hour, minute, weekday, yearDay, dst;
  } cases[] = {
      {1704067200, 2024, 0, 1, 1, 0, 1, 0, 0},      // 2024-01-01 00:00 UTC, a Monday
      {1720000000, 2024, 6, 3, 11, 46, 3, 184, 1},  // 2024-07-03 09:46:40 UTC, summer time
      {0, 1970, 0, 1, 1, 0, 4, 0, 0},
  };
  // Summer time adds two hours: 1720000000 is 09:46 UTC and 11:46 local. tm_yday counts from 0, so
  // 3 July of leap year 2024 is 182 + 2 = 184.
  for (const auto& c : cases) {
    std::tm local{};
    ASSERT_FALSE(ToLocalTime(c.seconds, local)) << c.seconds;
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    EXPECT_EQ(local.tm_hour, c.hour);
    EXPECT_EQ(local.tm_min, c.minute);
    EXPECT_EQ(local.tm_wday, c.weekday);
    EXPECT_EQ(local.tm_yday, c.yearDay);
    EXPECT_EQ(local.tm_isdst, c.dst);
  }
  // A TZ change between calls must be picked up: the same second reads hour 9 under UTC.
  test::ScopedEnv utc("TZ", "UTC0");
  std::tm local{};
  ASSERT_FALSE(ToLocalTime(1720000000, local));
  EXPECT_EQ(local.tm_hour, 9);
}

TEST(LocalTime, ATimeBeyondTheCalendarFailsAndLeavesTheOutputAlone) {
  std::tm local{};
  local.tm_year = 77;
  EXPECT_TRUE(ToLocalTime(INT64_MAX, local));
  EXPECT_EQ(local.tm_year, 77);
}

TEST(LocalTime, NowIsRealUnlessFixed) {
  EXPECT_GT(CalendarNow(), 1700000000);
  {
    ScopedFakeCalendar calendar(1234567890);
    EXPECT_EQ(CalendarNow(), 1234567890);
    calendar.Set(42);
    EXPECT_EQ(CalendarNow(), 42);
  }
  EXPECT_GT(CalendarNow(), 1700000000);
}

}  // namespace
}  // namespace velmora::platform
