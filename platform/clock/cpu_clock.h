// The game thread's processor clock: stands in for the processor time of a thread.
//
// Offers the processor time that the calling thread has used so far, in nanoseconds
// (CLOCK_THREAD_CPUTIME_ID): the time it waited (for the disk, a lock, a sleep, another
// process on its core) does not count, so that work measured by it costs the same on
// a busy machine as on a quiet one of the same speed. It is read with a system call of
// a few hundred nanoseconds, not a vDSO read: callers read it around work that costs
// far more, never per pixel or per word. Tests may put a fake source in place of the
// real one.
// Does not: count what other threads do for the caller (the audio callback, a GL
// driver's threads), nor tell one core's speed from another's.
#pragma once

#include <cstdint>

namespace velmora::platform {

class CpuClockSource {
 public:
  virtual ~CpuClockSource() = default;
  virtual uint64_t Nanoseconds() = 0;
};

// The processor time of the calling thread, in nanoseconds.
uint64_t ThreadCpuNanoseconds();

// Replaces the real clock (nullptr puts it back). The caller keeps the source alive.
void SetCpuClockSource(CpuClockSource* source);
// The source in place; null while the real clock is.
CpuClockSource* GetCpuClockSource();

// A processor clock that moves only when told to: by `Advance`, and by `step` at every
// read (first moved, then read), so that work read around counts a step per read and
// long work that asks at intervals counts a step per interval. Starts at 0, step 0.
class FakeCpuClock : public CpuClockSource {
 public:
  uint64_t Nanoseconds() override {
    now_ += step_;
    ++reads_;
    return now_;
  }
  void Advance(uint64_t nanoseconds) { now_ += nanoseconds; }
  void SetStep(uint64_t nanoseconds) { step_ = nanoseconds; }
  uint64_t step() const { return step_; }
  // The time, without reading (and so without moving) it.
  uint64_t now() const { return now_; }
  uint64_t reads() const { return reads_; }

 private:
  uint64_t now_ = 0;
  uint64_t step_ = 0;
  uint64_t reads_ = 0;
};

// Holds a fake processor clock in place for the lifetime of the object.
class ScopedFakeCpuClock : public FakeCpuClock {
 public:
  ScopedFakeCpuClock() { SetCpuClockSource(this); }
  ~ScopedFakeCpuClock() override { SetCpuClockSource(nullptr); }
  ScopedFakeCpuClock(const ScopedFakeCpuClock&) = delete;
  ScopedFakeCpuClock& operator=(const ScopedFakeCpuClock&) = delete;
};

}  // namespace velmora::platform
