#include "classes/gui/cfps.h"

#include "classes/system/ctimer.h"
#include "classes/system/systemutil.h"

namespace velmora {
namespace {

constexpr uint32_t kOneSecond = 1024000;  // fixed point
constexpr int32_t kOneMillisecond = 1024;

}  // namespace

CFps::CFps(uint32_t rate) : clock_(CTimer::GetInstance()), rate_(rate ? rate : 60) {
  period_ = static_cast<int32_t>(kOneSecond / rate_);
}

uint32_t CFps::Now() {
  lastRawTime_ = clock_->GetTime();
  return lastRawTime_ << 10;
}

void CFps::SetFps(uint32_t rate) {
  if (rate) rate_ = rate;
  period_ = static_cast<int32_t>(kOneSecond / rate_);
  lastFrameTime_ = 0;
  carry_ = 0;
  late_ = false;
  noWait_ = false;
}

void CFps::Wait() {
  if (noWait_) {
    Now();
    lastFrameTime_ = 0;  // the schedule starts over when no-wait ends
    late_ = false;
    return;
  }
  if (lastFrameTime_ == 0) {
    lastFrameTime_ = Now();
    late_ = false;
    return;
  }
  uint32_t now = Now();
  uint32_t elapsed = now - lastFrameTime_;
  if (elapsed >= kOneSecond) {
    // After a long stall the missed frames are not made up.
    SetFps(rate_);
    lastFrameTime_ = now;
    return;
  }
  int32_t remain = period_ + carry_ - static_cast<int32_t>(elapsed);
  if (remain < 0) {
    // Behind schedule: the deadline moves on by one period, the last frame time stays.
    carry_ += period_;
    late_ = true;
    return;
  }
  if (remain < kOneMillisecond) {
    lastFrameTime_ = now;
    carry_ = remain;
    late_ = false;
    return;
  }
  SleepMilliseconds(static_cast<uint32_t>(remain >> 10));
  uint32_t after = Now();
  lastFrameTime_ = after;
  carry_ = remain - static_cast<int32_t>(after - now);
  late_ = false;
}

}  // namespace velmora
