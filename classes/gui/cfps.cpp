#include "classes/gui/cfps.h"

#include "classes/system/ctimer.h"
#include "classes/system/systemutil.h"

namespace velmora {
namespace {

constexpr uint64_t kOneSecond = 1000000000u;

}  // namespace

CFps::CFps(uint32_t rate) : clock_(CTimer::GetInstance()), rate_(rate ? rate : 60) {}

uint32_t CFps::Now() {
  ReadClock();
  return lastRawTime_ << 10;
}

uint64_t CFps::ReadClock() {
  const uint64_t now = clock_->GetTimeNanoseconds();
  lastRawTime_ = clock_->GetTime();
  return now;
}

void CFps::SetFps(uint32_t rate) {
  if (rate) rate_ = rate;
  started_ = false;
  late_ = false;
  noWait_ = false;
}

void CFps::StartSchedule(uint64_t now) {
  started_ = true;
  deadline_ = now;
  lastOnTime_ = now;
  spreadNanoseconds_ = 0;
  late_ = false;
}

uint64_t CFps::NextDeadline() {
  uint64_t next = deadline_ + kOneSecond / rate_;
  spreadNanoseconds_ += static_cast<uint32_t>(kOneSecond % rate_);
  if (spreadNanoseconds_ >= rate_) {
    spreadNanoseconds_ -= rate_;
    ++next;
  }
  return next;
}

void CFps::Wait() {
  const uint64_t now = ReadClock();
  if (noWait_) {
    started_ = false;  // the schedule starts over when no-wait ends
    late_ = false;
    return;
  }
  // The first frame, and the first after a stall of a second or more, go at once:
  // missed frames are not made up.
  if (!started_ || now - lastOnTime_ >= kOneSecond) {
    StartSchedule(now);
    return;
  }
  const uint64_t next = NextDeadline();
  deadline_ = next;
  if (now > next) {
    // Behind schedule: this frame's deadline has passed as well.
    late_ = true;
    return;
  }
  SleepUntilNanoseconds(next);
  lastOnTime_ = ReadClock();
  late_ = false;
}

}  // namespace velmora
