#include "engine/savedata/foreign/foreignloadclock.h"

#include "platform/clock/cpu_clock.h"

namespace velmora {

void CForeignLoadClock::ChargeUntil(uint64_t now) {
  const uint64_t ran = now > mark_ ? now - mark_ : 0;
  mark_ = now;
  if (running_.empty()) return;
  Work& work = running_.back();
  if (work.load) {
    work.load->Charge(ran);
  } else {
    work.unclaimed += ran;
  }
}

void CForeignLoadClock::Begin(CForeignLoadWork* load) {
  ChargeUntil(platform::ThreadCpuNanoseconds());
  running_.push_back({load, 0});
}

void CForeignLoadClock::End() {
  ChargeUntil(platform::ThreadCpuNanoseconds());
  running_.pop_back();
}

void CForeignLoadClock::Give(CForeignLoadWork* load) {
  if (running_.empty()) return;
  ChargeUntil(platform::ThreadCpuNanoseconds());
  Work& work = running_.back();
  work.load = load;
  if (load) load->Charge(work.unclaimed);
  work.unclaimed = 0;
}

bool CForeignLoadClock::RunningPastBudget() {
  CForeignLoadWork* load = Running();
  if (!load) return false;
  if (load->Spent()) return true;
  const uint64_t now = platform::ThreadCpuNanoseconds();
  return load->PassedWith(now > mark_ ? now - mark_ : 0);
}

}  // namespace velmora
