#include "platform/sleep/sleep.h"

#include <sys/prctl.h>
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

// Sleeps to a time of CLOCK_MONOTONIC, resumed after an interrupting signal.
void RealSleepUntil(const timespec& deadline) {
  // The kernel may wake a thread up to its timer slack (50 us by default) late to
  // gather wake-ups; a thread that sleeps to deadlines wants them kept to the
  // nanosecond.
  thread_local const bool exactWakeUps = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  (void)exactWakeUps;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

void SleepFor(uint32_t milliseconds) {
  if (g_source)
    g_source->Sleep(milliseconds);
  else if (milliseconds > 0)
    RealSleep(milliseconds);
}

void SleepUntil(uint64_t nanoseconds) {
  if (g_source) {
    g_source->SleepUntil(nanoseconds);
    return;
  }
  const uint64_t now = ClockNanoseconds();
  if (nanoseconds <= now) return;
  // The deadline on the monotonic clock itself: the clock may be a test's fake, whose
  // time line starts elsewhere.
  timespec monotonic;
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  const uint64_t deadline = static_cast<uint64_t>(monotonic.tv_sec) * 1000000000u +
                            static_cast<uint64_t>(monotonic.tv_nsec) + (nanoseconds - now);
  timespec absolute;
  absolute.tv_sec = static_cast<time_t>(deadline / 1000000000u);
  absolute.tv_nsec = static_cast<long>(deadline % 1000000000u);
  RealSleepUntil(absolute);
}

void SetSleepSource(SleepSource* source) {
  g_source = source;
}

}  // namespace velmora::platform
