/*
 * Reads the calling thread's processor time, or an installed source's time instead, through one
 * global pointer.
 */
#include "platform/clock/cpu_clock.h"

#include <time.h>

namespace velmora::platform {
namespace {

CpuClockSource* g_cpuSource = nullptr;

}  // namespace

uint64_t ThreadCpuNanoseconds() {
  if (g_cpuSource) return g_cpuSource->Nanoseconds();
  timespec now;
  // A failed clock_gettime reads as 0 instead of reporting an error.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void SetCpuClockSource(CpuClockSource* source) {
  g_cpuSource = source;
}

CpuClockSource* GetCpuClockSource() {
  return g_cpuSource;
}

}  // namespace velmora::platform
