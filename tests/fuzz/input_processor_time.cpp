#include "tests/fuzz/input_processor_time.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::fuzz {
namespace {

// The processor-time clock of another thread of the process, as the kernel encodes it
// (a per-thread clock, scheduler precision): what pthread_getcpuclockid gives for a
// thread known by its handle rather than by its id.
clockid_t ThreadClock(pid_t thread) {
  constexpr clockid_t kPerThreadScheduled = 6;
  return static_cast<clockid_t>((~static_cast<unsigned>(thread) << 3) | kPerThreadScheduled);
}

// Nanoseconds of `clock`; -1 when it cannot be read (a thread that has ended).
int64_t Read(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1;
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

std::vector<pid_t> Threads() {
  std::vector<pid_t> threads;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", failed))
    threads.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  return threads;
}

}  // namespace

InputProcessorTime::InputProcessorTime() {
  processStart_ = Read(CLOCK_PROCESS_CPUTIME_ID);
  const pid_t input = gettid();
  for (const pid_t thread : Threads()) {
    if (thread == input) continue;
    const int64_t spent = Read(ThreadClock(thread));
    if (spent >= 0) before_.push_back({thread, spent, spent});
  }
}

std::chrono::milliseconds InputProcessorTime::Spent() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  int64_t spent = Read(CLOCK_PROCESS_CPUTIME_ID) - processStart_;
  // A thread of before that has ended since counts up to when it was last seen: what
  // it spent after that (at most the time between two asks) is taken for the input's.
  for (ThreadTime& other : before_) {
    const int64_t now = Read(ThreadClock(other.thread));
    if (now >= 0) other.seen = now;
    spent -= other.seen - other.start;
  }
  return std::chrono::milliseconds(spent > 0 ? spent / 1000000 : 0);
}

}  // namespace velmora::fuzz
