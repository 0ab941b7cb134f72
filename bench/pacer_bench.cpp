// The frame pacer on the real clock, beside a reference pacer that sleeps to absolute
// deadlines (clock_nanosleep with TIMER_ABSTIME, deadlines 1/60 s apart): how far each
// frame's start lies from the ideal 16.67 ms after the one before, over three seconds
// of frames, idle and with a busy frame of 8 ms. The counters give the median and the
// 99th percentile of |interval - 16.67 ms| for both, in milliseconds, and the ratio of
// the two medians (a floor of 1 µs keeps it finite).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "classes/gui/cfps.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 180;
constexpr double kIdealMs = 1000.0 / 60.0;

void BusyFor(std::chrono::microseconds duration) {
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) {
  }
}

// |interval - ideal| of each frame, with `wait` releasing the frames.
template <typename Wait>
std::vector<double> Deviations(std::chrono::microseconds work, Wait wait) {
  std::vector<double> deviations;
  wait();
  auto last = Clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    BusyFor(work);
    wait();
    const auto now = Clock::now();
    deviations.push_back(std::fabs(std::chrono::duration<double, std::milli>(now - last).count() - kIdealMs));
    last = now;
  }
  return deviations;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

// Sleeps to deadlines that advance by exactly one period from a fixed start.
class AbsoluteDeadlinePacer {
 public:
  void Wait() {
    if (!started_) {
      clock_gettime(CLOCK_MONOTONIC, &deadline_);
      started_ = true;
      return;
    }
    deadline_.tv_nsec += kPeriodNs;
    while (deadline_.tv_nsec >= 1000000000L) {
      deadline_.tv_nsec -= 1000000000L;
      ++deadline_.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline_, nullptr) != 0) {
    }
  }

 private:
  static constexpr long kPeriodNs = 1000000000L / 60;
  timespec deadline_{};
  bool started_ = false;
};

void BM_PacerInterval(benchmark::State& state) {
  const auto work = std::chrono::milliseconds(state.range(0));
  std::vector<double> pacer, reference;
  for (auto _ : state) {
    velmora::CFps fps(60);
    pacer = Deviations(work, [&fps] { fps.Wait(); });
    AbsoluteDeadlinePacer absolute;
    reference = Deviations(work, [&absolute] { absolute.Wait(); });
  }
  state.counters["median_ms"] = Percentile(pacer, 0.5);
  state.counters["p99_ms"] = Percentile(pacer, 0.99);
  state.counters["ref_median_ms"] = Percentile(reference, 0.5);
  state.counters["ref_p99_ms"] = Percentile(reference, 0.99);
  // The pacer's median as a multiple of the reference's.
  state.counters["x_base"] = Percentile(pacer, 0.5) / std::max(Percentile(reference, 0.5), 1e-3);
}
BENCHMARK(BM_PacerInterval)->Arg(0)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
