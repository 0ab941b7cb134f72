// The pictures between the decoder thread and the game thread: a fixed pool of
// buffers that go round, from free to ready (in time order) to shown and back to
// free, so that playing allocates only when the size of the pictures grows. The lock
// is held only to move a buffer, never while a picture is decoded or converted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/video/movie.h"

namespace velmora::platform::video {

class FrameQueue {
 public:
  explicit FrameQueue(size_t buffers);

  // Decoder side: a buffer to convert into, or null while every buffer is in use.
  std::unique_ptr<MovieFrame> TakeFree();
  void PushReady(std::unique_ptr<MovieFrame> frame);
  // Gives a buffer back unused.
  void GiveBack(std::unique_ptr<MovieFrame> frame);
  // A count that grows whenever the game thread takes something; read it before a
  // step, and wait with it when the step found nothing to do.
  uint64_t Generation() const;
  // Waits, as idle, until the game thread takes something after `seen` (Notify, or a
  // picture taken) or the time passes; at once when it took something already.
  void WaitForChange(uint64_t seen, int32_t milliseconds);
  // The game thread took something that may let the decoder go on.
  void Notify();
  // The decoder waits for the game thread, and nothing was taken since.
  bool IsIdle() const;

  // Game side: makes the newest ready picture due at `now` the shown one, giving the
  // shown one and those passed over back to the pool. True when the shown one changed;
  // `dropped` counts the pictures passed over.
  bool TakeDue(int64_t now, std::unique_ptr<MovieFrame>& shown, int64_t& dropped);
  size_t ReadyCount() const;
  // The time of the first ready picture; false when none is ready.
  bool FirstReadyTime(int64_t& time) const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
  bool idle_ = false;
  std::vector<std::unique_ptr<MovieFrame>> free_;
  std::deque<std::unique_ptr<MovieFrame>> ready_;
};

}  // namespace velmora::platform::video
