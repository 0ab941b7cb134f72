// The frame pacer: releases frames at a fixed rate.
//
// Frames are due at absolute deadlines one period apart on the clock's nanosecond
// line, and the pacer sleeps to each deadline itself, so neither the time a frame took
// nor the way the sleep rounds moves the next one: the schedule does not drift. A
// frame that is already behind its deadline is late (its drawing is skipped, its
// update is not) and moves the deadline on by one period, so the loop catches up; a
// second without a frame on time gives up catching up and starts the schedule afresh.
// With no-wait set it releases every frame at once. The frame clock handed to the
// update stays the millisecond clock.
#pragma once

#include <cstdint>

namespace velmora {

class CTimer;

class CFps {
 public:
  // A rate of 0 means 60 frames per second.
  explicit CFps(uint32_t rate);
  virtual ~CFps() = default;

  // Reads the clock, keeps it as the raw time and returns it in milliseconds shifted
  // left by 10 (wrapping).
  uint32_t Now();
  // The clock in milliseconds as the last read left it: the frame clock.
  uint32_t GetTime() const { return lastRawTime_; }
  // A non-zero rate replaces the target rate; the schedule starts over.
  void SetFps(uint32_t rate);
  void SetNoWait(bool noWait) { noWait_ = noWait; }
  bool IsLate() const { return late_; }
  // Waits until the next frame is due.
  void Wait();

 private:
  // Reads both lines of the clock; the nanoseconds are returned.
  uint64_t ReadClock();
  // Releases the frame read at `now` at once and starts the schedule there.
  void StartSchedule(uint64_t now);
  // The deadline after the current one; the period's odd nanoseconds are spread over
  // the frames of each second.
  uint64_t NextDeadline();

  CTimer* clock_;
  uint32_t rate_;
  uint32_t lastRawTime_ = 0;
  bool started_ = false;
  // The deadline of the frame released last (on time or late).
  uint64_t deadline_ = 0;
  // When the last frame on time was released: the one-second give-up counts from it.
  uint64_t lastOnTime_ = 0;
  uint32_t spreadNanoseconds_ = 0;
  bool late_ = false;
  bool noWait_ = false;
};

}  // namespace velmora
