/*
 * Hands pictures between the decoder and game threads through a fixed pool: the decoder moves a
 * buffer from TakeFree to PushReady (or GiveBack), and TakeDue moves due ones into the game's
 * shown slot, returning the replaced one to free_. generation_ grows with every game-side take, so
 * the decoder reads Generation before a step and hands it to WaitForChange, missing no take made
 * in between.
 */
#include "platform/video/frame_queue.h"

#include <chrono>

namespace velmora::platform::video {

FrameQueue::FrameQueue(size_t buffers) {
  for (size_t i = 0; i < buffers; ++i) free_.push_back(std::make_unique<MovieFrame>());
}

std::unique_ptr<MovieFrame> FrameQueue::TakeFree() {
  std::lock_guard<std::mutex> guard(lock_);
  if (free_.empty()) return nullptr;
  std::unique_ptr<MovieFrame> frame = std::move(free_.back());
  free_.pop_back();
  return frame;
}

void FrameQueue::PushReady(std::unique_ptr<MovieFrame> frame) {
  std::lock_guard<std::mutex> guard(lock_);
  // Pictures come in presentation order; one that claims an earlier time than the
  // last (a damaged time stamp) still goes behind it, so that none overtakes another.
  if (!ready_.empty() && frame->time < ready_.back()->time) frame->time = ready_.back()->time;
  ready_.push_back(std::move(frame));
}

void FrameQueue::GiveBack(std::unique_ptr<MovieFrame> frame) {
  std::lock_guard<std::mutex> guard(lock_);
  free_.push_back(std::move(frame));
}

uint64_t FrameQueue::Generation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return generation_;
}

void FrameQueue::WaitForChange(uint64_t seen, int32_t milliseconds) {
  std::unique_lock<std::mutex> guard(lock_);
  // Checked under the lock before waiting, so a take made after Generation was read returns at
  // once instead of sleeping out the time.
  if (generation_ != seen) return;
  // Stays idle after a timeout: nothing was taken, so there is still nothing to do.
  idle_ = true;
  changed_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return generation_ != seen; });
}

void FrameQueue::Notify() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++generation_;
    idle_ = false;
  }
  changed_.notify_one();
}

bool FrameQueue::IsIdle() const {
  std::lock_guard<std::mutex> guard(lock_);
  return idle_;
}

bool FrameQueue::TakeDue(int64_t now, std::unique_ptr<MovieFrame>& shown, int64_t& dropped) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    while (!ready_.empty() && ready_.front()->time <= now) {
      if (shown) {
        // The first picture replaced is the one shown before this call and is not counted; each
        // later one was never shown. With shown at 0, ready 10, 20, 30 and now 25: 0 and 10 go
        // back to free_, dropped grows by 1, 20 is shown and 30 waits.
        if (changed) ++dropped;
        free_.push_back(std::move(shown));
      }
      shown = std::move(ready_.front());
      ready_.pop_front();
      changed = true;
    }
    if (changed) {
      ++generation_;
      idle_ = false;
    }
  }
  if (changed) changed_.notify_one();
  return changed;
}

size_t FrameQueue::ReadyCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ready_.size();
}

bool FrameQueue::FirstReadyTime(int64_t& time) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (ready_.empty()) return false;
  time = ready_.front()->time;
  return true;
}

}  // namespace velmora::platform::video
