// Judges an input of a fuzz target while it runs, not only once it has returned: a
// thread looks at what the input costs every few milliseconds and reports the first
// finding at once. A runaway input (work without end, a wait of weeks, memory that
// grows) then ends naming the property it broke, rather than as the fuzzer's own
// time-out or memory limit, which tell nothing of which property that was.
//
//   InputWatchdog watchdog([](const Finding& f) { FailInput("target", f); });
//   watchdog.Arm([&] { return CostFinding(); });  // as the input starts
//   ... the input ...
//   const Finding found = watchdog.Disarm();       // as it ends
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

class InputWatchdog {
 public:
  // What the input costs so far: a finding, or "" while every limit holds.
  using Judge = std::function<Finding()>;
  // Called on the watchdog's thread with the first finding of an input.
  using Report = std::function<void(const Finding&)>;

  static constexpr std::chrono::milliseconds kInterval{10};

  explicit InputWatchdog(Report report);
  ~InputWatchdog();
  InputWatchdog(const InputWatchdog&) = delete;
  InputWatchdog& operator=(const InputWatchdog&) = delete;

  // Starts judging an input.
  void Arm(Judge judge);
  // Stops judging; returns the finding reported while armed, "" when none was.
  Finding Disarm();

 private:
  void Run();

  Report report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  Judge judge_;
  Finding found_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora::fuzz
