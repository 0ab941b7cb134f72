// The frame pacer: releases frames at a fixed rate on the millisecond clock.
//
// Times are fixed-point milliseconds with 10 fraction bits (milliseconds << 10, in 32
// bits, wrapping about every 70 minutes), so 60 frames per second is a period of
// 17066. The pacer sleeps whole milliseconds only when at least one is left, carries
// the sub-millisecond rest and any oversleep into the next period, marks a frame that
// is behind schedule as late (its drawing is skipped, its update is not), and gives up
// catching up after one second. With no-wait set it releases every frame at once.
#pragma once

#include <cstdint>

namespace velmora {

class CTimer;

class CFps {
 public:
  // A rate of 0 means 60 frames per second.
  explicit CFps(uint32_t rate);
  virtual ~CFps() = default;

  // Reads the clock, keeps it as the raw time and returns it shifted left by 10.
  uint32_t Now();
  // The clock in milliseconds as the last Now read it: the frame clock.
  uint32_t GetTime() const { return lastRawTime_; }
  // A non-zero rate replaces the target rate; the schedule starts over.
  void SetFps(uint32_t rate);
  void SetNoWait(bool noWait) { noWait_ = noWait; }
  bool IsLate() const { return late_; }
  // Waits until the next frame is due.
  void Wait();

 private:
  CTimer* clock_;
  uint32_t rate_;
  int32_t period_;
  uint32_t lastRawTime_ = 0;
  uint32_t lastFrameTime_ = 0;  // 0: the schedule is not started
  int32_t carry_ = 0;
  bool late_ = false;
  bool noWait_ = false;
};

}  // namespace velmora
