#include "tests/fuzz/input_watchdog.h"

#include <utility>

namespace velmora::fuzz {

InputWatchdog::InputWatchdog(Report report) : report_(std::move(report)), thread_([this] { Run(); }) {}

InputWatchdog::~InputWatchdog() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void InputWatchdog::Arm(Judge judge) {
  const std::lock_guard<std::mutex> lock(mutex_);
  judge_ = std::move(judge);
  found_.clear();
}

Finding InputWatchdog::Disarm() {
  const std::lock_guard<std::mutex> lock(mutex_);
  judge_ = nullptr;
  return std::move(found_);
}

void InputWatchdog::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kInterval);
    // One report an input: a report that does not end the process lets the input go
    // on, to be judged again when it ends.
    if (!judge_ || !found_.empty()) continue;
    found_ = judge_();
    if (!found_.empty()) report_(found_);
  }
}

}  // namespace velmora::fuzz
