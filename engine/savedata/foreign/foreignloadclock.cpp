/*
 * Charges the game thread's time to the innermost running load. The Work entries form a stack that
 * shares one processor-time mark: Begin, End, BeginWait, EndWait and Give each first charge what
 * ran since that mark to the top entry, then change the stack. While the top entry waits, its own
 * platform-clock waitMark measures it instead.
 */
#include "engine/savedata/foreign/foreignloadclock.h"

#include "platform/clock/clock.h"
#include "platform/clock/cpu_clock.h"

namespace velmora {

uint64_t CForeignLoadClock::RanUntil(uint64_t now) {
  // A reading behind the mark charges zero rather than wrapping around.
  uint64_t ran = now > mark_ ? now - mark_ : 0;
  mark_ = now;
  // mark_ moves even during a wait, so the processor time spent inside the wait is not charged
  // again once it ends.
  if (running_.empty() || !running_.back().waiting) return ran;
  Work& work = running_.back();
  const uint64_t passed = platform::ClockNanoseconds();
  ran = passed > work.waitMark ? passed - work.waitMark : 0;
  work.waitMark = passed;
  return ran;
}

void CForeignLoadClock::ChargeUntil(uint64_t now) {
  const uint64_t ran = RanUntil(now);
  if (running_.empty()) return;
  Work& work = running_.back();
  if (work.load) {
    work.load->Charge(ran);
  } else {
    // Time run before any load is named collects here until Give hands it over.
    work.unclaimed += ran;
  }
}

void CForeignLoadClock::Begin(CForeignLoadWork* load) {
  // Charging before the push gives the interrupted work everything it ran up to now.
  ChargeUntil(platform::ThreadCpuNanoseconds());
  running_.push_back({load, 0});
}

void CForeignLoadClock::End() {
  ChargeUntil(platform::ThreadCpuNanoseconds());
  running_.pop_back();
  // A wait that it interrupted goes on from now.
  if (!running_.empty() && running_.back().waiting) running_.back().waitMark = platform::ClockNanoseconds();
}

void CForeignLoadClock::BeginWait() {
  if (running_.empty()) return;
  ChargeUntil(platform::ThreadCpuNanoseconds());
  Work& work = running_.back();
  work.waiting = true;
  work.waitMark = platform::ClockNanoseconds();
}

void CForeignLoadClock::EndWait() {
  if (running_.empty()) return;
  ChargeUntil(platform::ThreadCpuNanoseconds());
  running_.back().waiting = false;
}

void CForeignLoadClock::Give(CForeignLoadWork* load) {
  if (running_.empty()) return;
  ChargeUntil(platform::ThreadCpuNanoseconds());
  Work& work = running_.back();
  work.load = load;
  // With a null load, the unclaimed time is dropped, not charged.
  if (load) load->Charge(work.unclaimed);
  work.unclaimed = 0;
}

bool CForeignLoadClock::RunningPastBudget() {
  CForeignLoadWork* load = Running();
  if (!load) return false;
  // Asks without charging: no mark moves, so the check may run any number of times.
  if (load->Spent()) return true;
  const Work& work = running_.back();
  if (work.waiting) {
    const uint64_t passed = platform::ClockNanoseconds();
    return load->PassedWith(passed > work.waitMark ? passed - work.waitMark : 0);
  }
  const uint64_t now = platform::ThreadCpuNanoseconds();
  return load->PassedWith(now > mark_ ? now - mark_ : 0);
}

}  // namespace velmora
