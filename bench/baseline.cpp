/*
 * Runs a baseline in batches whose size doubles until one takes at least 20 ms, keeps the fastest
 * per-call time of three such batches, and sets it and the ratio to it as counters.
 */
#include "bench/baseline.h"

#include <algorithm>
#include <limits>

namespace velmora::bench {

double NanosecondsPerCall(const Work& work) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kBatchTime(20);
  double best = std::numeric_limits<double>::max();
  long calls = 1;
  for (int measured = 0; measured < 3;) {
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) work();
    const auto elapsed = Clock::now() - start;
    // A batch of a call taking 1 µs is too short until it reaches 32,768 calls; all three counted
    // batches keep that size.
    if (elapsed < kBatchTime) {
      calls *= 2;
      continue;
    }
    best = std::min(best,
                    std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls));
    ++measured;
  }
  return best;
}

void ReportBeside(benchmark::State& state, double nanosecondsPerIteration, const Work& baseline) {
  ReportBeside(state, nanosecondsPerIteration, NanosecondsPerCall(baseline));
}

void ReportBeside(benchmark::State& state, double nanosecondsPerIteration, double base) {
  state.counters["base_ns"] = base;
  state.counters["x_base"] = base > 0 ? nanosecondsPerIteration / base : 0;
}

}  // namespace velmora::bench
