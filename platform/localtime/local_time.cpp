#include "platform/localtime/local_time.h"

#include <time.h>

namespace velmora::platform {
namespace {
CalendarSource* g_source = nullptr;
}

int64_t CalendarNow() {
  if (g_source) return g_source->Now();
  return static_cast<int64_t>(::time(nullptr));
}

bool ToLocalTime(int64_t seconds, std::tm& out) {
  time_t value = static_cast<time_t>(seconds);
  std::tm local;
  tzset();  // localtime_r alone may keep a time zone read before TZ changed
  if (!localtime_r(&value, &local)) return true;
  out = local;
  return false;
}

void SetCalendarSource(CalendarSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
