#include "platform/clock/clock.h"

#include <time.h>

namespace velmora::platform {
namespace {

ClockSource* g_source = nullptr;

uint32_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace

uint32_t ClockMilliseconds() {
  uint32_t now = g_source ? g_source->Milliseconds() : MonotonicMilliseconds();
  return now == 0 ? 1 : now;
}

void SetClockSource(ClockSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
