/*
 * Counts the game thread's processor time in stretches that Start opens and Stop or Clear ends,
 * all under mutex_. While a stretch runs, the looker thread calls Look every kInterval. Look adds
 * how far the game thread's clock moved since lastLook_ to spent_, either always (kAll) or only
 * when inForce_ reports a block from elsewhere running. Spent reads the total from any thread.
 */
#include "tests/fuzz/game_thread_time.h"

#include <pthread.h>

namespace velmora::fuzz {

GameThreadTime::GameThreadTime(InForce inForce) : inForce_(std::move(inForce)) {
  // The clock is taken here, on the constructing thread, so that Now, called from the looker
  // thread, reads the game thread's time.
  if (pthread_getcpuclockid(pthread_self(), &clock_) != 0) clock_ = CLOCK_THREAD_CPUTIME_ID;
  looker_ = std::thread([this] { Run(); });
}

GameThreadTime::~GameThreadTime() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  looker_.join();
}

int64_t GameThreadTime::Now() const {
  timespec now{};
  if (clock_gettime(clock_, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void GameThreadTime::Look() {
  if (!running_) return;
  const int64_t now = Now();
  // Example: looks at 1.0 ms and 1.5 ms in a kWhileInForce stretch add 0.5 ms only if the second
  // look finds a block in force. lastLook_ moves on either way.
  if (counted_ == kAll || inForce_()) spent_ += now - lastLook_;
  lastLook_ = now;
}

void GameThreadTime::Clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  spent_ = 0;
}

void GameThreadTime::Start(Counted counted) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    Look();
    counted_ = counted;
    // Only a stretch begun from rest resets lastLook_. Switching kinds mid-run keeps it, because
    // the Look just above already counted up to now.
    if (!running_) lastLook_ = Now();
    running_ = true;
  }
  wake_.notify_all();
}

void GameThreadTime::Stop() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The last stretch of the load counts whole; that of the frames, as last seen.
  if (counted_ == kAll) Look();
  running_ = false;
}

std::chrono::milliseconds GameThreadTime::Spent() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Whole milliseconds, truncated: 2,999,999 ns reads as 2 ms.
  return std::chrono::milliseconds(spent_ / 1000000);
}

void GameThreadTime::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ending_) {
    if (!running_) {
      wake_.wait(lock, [this] { return running_ || ending_; });
      continue;
    }
    Look();
    wake_.wait_for(lock, kInterval, [this] { return ending_; });
  }
}

}  // namespace velmora::fuzz
