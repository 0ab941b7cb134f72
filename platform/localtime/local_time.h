// Calendar time and local time: stands in for GetLocalTime and the conversion of file
// times to local time.
//
// Offers: the current calendar time (seconds since 1970-01-01 UTC) and the local
// broken-down time of any calendar time (localtime_r: the system's time zone with its
// summer time, tm_isdst, tm_wday and tm_yday filled in). Tests may fix the current
// time.
// Does not: offer time zones other than the process's own (the TZ variable), or leap
// seconds.
#pragma once

#include <cstdint>
#include <ctime>

namespace velmora::platform {

class CalendarSource {
 public:
  virtual ~CalendarSource() = default;
  virtual int64_t Now() = 0;
};

int64_t CalendarNow();

// The local time of `seconds`. True on failure (a time outside what the C library can
// represent); `out` is then untouched.
bool ToLocalTime(int64_t seconds, std::tm& out);

// Replaces the real calendar (nullptr puts it back). The caller keeps it alive.
void SetCalendarSource(CalendarSource* source);

// A calendar that stands still at a given time, for the lifetime of the object.
class ScopedFakeCalendar : public CalendarSource {
 public:
  explicit ScopedFakeCalendar(int64_t now) : now_(now) { SetCalendarSource(this); }
  ~ScopedFakeCalendar() override { SetCalendarSource(nullptr); }
  int64_t Now() override { return now_; }
  void Set(int64_t now) { now_ = now; }

 private:
  int64_t now_;
};

}  // namespace velmora::platform
