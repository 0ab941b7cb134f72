#include "platform/clock/clock.h"

#include <time.h>

#include <cerrno>

namespace velmora::platform {
namespace {

ClockSource* g_source = nullptr;

uint32_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Sleeps the whole time even when a signal interrupts it.
void NanoSleep(uint32_t milliseconds) {
  timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
  }
}

}  // namespace

void ClockSource::Sleep(uint32_t milliseconds) { NanoSleep(milliseconds); }

void Sleep(uint32_t milliseconds) {
  if (g_source)
    g_source->Sleep(milliseconds);
  else
    NanoSleep(milliseconds);
}

uint32_t ClockMilliseconds() {
  uint32_t now = g_source ? g_source->Milliseconds() : MonotonicMilliseconds();
  return now == 0 ? 1 : now;
}

void SetClockSource(ClockSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
