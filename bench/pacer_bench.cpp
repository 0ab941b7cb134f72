// The frame pacer on the real clock: how far each frame's start lies from the ideal
// 16.67 ms after the one before, over a few hundred frames, with and without a busy
// frame of 8 ms. The counters are the mean period, its standard deviation (the jitter)
// and the largest deviation from the ideal, in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "classes/gui/cfps.h"

namespace {

using Clock = std::chrono::steady_clock;

void BusyFor(std::chrono::microseconds duration) {
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) {
  }
}

void BM_PacerFrameJitter(benchmark::State& state) {
  constexpr int kFrames = 300;
  constexpr double kIdeal = 1000.0 / 60.0;
  const auto work = std::chrono::milliseconds(state.range(0));
  std::vector<double> periods;
  for (auto _ : state) {
    velmora::CFps fps(60);
    periods.clear();
    fps.Wait();
    auto last = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      BusyFor(work);
      fps.Wait();
      auto now = Clock::now();
      periods.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
  }
  double sum = 0, worst = 0;
  for (double period : periods) {
    sum += period;
    worst = std::max(worst, std::fabs(period - kIdeal));
  }
  const double mean = sum / periods.size();
  double variance = 0;
  for (double period : periods) variance += (period - mean) * (period - mean);
  state.counters["mean_ms"] = mean;
  state.counters["jitter_ms"] = std::sqrt(variance / periods.size());
  state.counters["worst_ms"] = worst;
  state.counters["ideal_ms"] = kIdeal;
}
BENCHMARK(BM_PacerFrameJitter)->Arg(0)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
