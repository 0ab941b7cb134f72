// The processor time that one input of a fuzz target spends: that of the thread that
// runs it and of the threads it starts (the engine's save writer, a movie's decoder),
// whether they still run or have ended. The rest of the process (the fuzzer's own
// threads, the sanitizers', the sound driver's, threads that were there before the
// input) and the other processes of a busy machine are not counted.
//
//   InputProcessorTime time;  // on the thread that runs the input
//   ... the input ...
//   if (time.Spent() > limit) ...
//
// Linux only: the threads are listed in /proc/self/task.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velmora::fuzz {

class InputProcessorTime {
 public:
  // Starts counting now, for the calling thread and the threads started from now on.
  InputProcessorTime();

  // The time spent since the start. Safe to ask from any thread (a watchdog's, which
  // asks often) while the meter lives.
  std::chrono::milliseconds Spent() const;

 private:
  struct ThreadTime {
    pid_t thread;
    int64_t start;
    // When last asked: what a thread that has ended since spent is known up to then.
    int64_t seen;
  };
  // The process's time since the start (it keeps what ended threads spent) less that
  // of the threads that were there before the input.
  int64_t processStart_ = 0;
  mutable std::vector<ThreadTime> before_;
  mutable std::mutex mutex_;
};

}  // namespace velmora::fuzz
