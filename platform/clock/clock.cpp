/*
 * Reads the monotonic clock, or an installed source in its place, in milliseconds and nanoseconds,
 * and maps a millisecond reading of 0 to 1.
 */
#include "platform/clock/clock.h"

#include <time.h>

namespace velmora::platform {
namespace {

ClockSource* g_source = nullptr;

uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

uint32_t ClockMilliseconds() {
  // The cast to 32 bits wraps about every 49.7 days.
  uint32_t now =
      g_source ? g_source->Milliseconds() : static_cast<uint32_t>(MonotonicNanoseconds() / 1000000u);
  return now == 0 ? 1 : now;
}

uint64_t ClockNanoseconds() {
  return g_source ? g_source->Nanoseconds() : MonotonicNanoseconds();
}

void SetClockSource(ClockSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
