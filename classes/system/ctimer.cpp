/*
 * Holds one lazily created CTimer whose times come straight from the platform clock;
 * ReleaseInstance deletes it, and a later GetInstance makes a new one.
 */
#include "classes/system/ctimer.h"

#include "platform/clock/clock.h"

namespace velmora {
namespace {
CTimer* g_instance = nullptr;
}

CTimer* CTimer::GetInstance() {
  if (!g_instance) g_instance = new CTimer();
  return g_instance;
}

void CTimer::ReleaseInstance() {
  delete g_instance;
  g_instance = nullptr;
}

uint32_t CTimer::GetTime() const {
  return platform::ClockMilliseconds();
}

uint64_t CTimer::GetTimeNanoseconds() const {
  return platform::ClockNanoseconds();
}

}  // namespace velmora
