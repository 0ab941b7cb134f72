#include "platform/sleep/sleep.h"

#include <time.h>

#include <cerrno>

namespace velmora::platform {
namespace {

SleepSource* g_source = nullptr;

void RealSleep(uint32_t milliseconds) {
  timespec remaining;
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000u);
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace

void SleepFor(uint32_t milliseconds) {
  if (g_source)
    g_source->Sleep(milliseconds);
  else if (milliseconds > 0)
    RealSleep(milliseconds);
}

void SetSleepSource(SleepSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
