// Every benchmark reports its time beside a baseline measured in the same run: the
// same amount of work done the plainest way (a memcpy or memchr over the same bytes,
// the library's own call, a peer doing the same job). Two counters land in the
// benchmark's row: "base_ns", the baseline's time for the work of one iteration, and
// "x_base", how many times as long one iteration of the benchmark takes.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace velmora::bench {

using Work = std::function<void()>;

// Nanoseconds per call of `work`: calls in batches that grow until one takes 20 ms;
// the fastest of three such batches counts.
double NanosecondsPerCall(const Work& work);

// Reports a benchmark that took `nanosecondsPerIteration` beside the baseline, one
// call of which does the work of one iteration.
void ReportBeside(benchmark::State& state, double nanosecondsPerIteration, const Work& baseline);
// The same with the baseline's time already measured.
void ReportBeside(benchmark::State& state, double nanosecondsPerIteration, double baselineNanoseconds);

// Runs the benchmark's loop, one call of `body` per iteration, and reports it beside
// the baseline.
template <typename Body>
void RunBeside(benchmark::State& state, Body&& body, const Work& baseline) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  ReportBeside(state, elapsed.count() / static_cast<double>(state.iterations()), baseline);
}

}  // namespace velmora::bench
