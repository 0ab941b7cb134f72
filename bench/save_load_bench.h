// The small game that the benchmarks of hostile saves load their saves into, and how a
// load is measured beside the load of the game's normal save.
//
// Each case times the load tag and the frame drawn after it, and takes the most bytes
// that the load held at once beyond what the game held before (the program's counting
// operator new). The goal of a case: done within kGoalSeconds, at a peak of at most
// the baseline's plus kGoalBytesPerFileByte times the file's size ("goal_peak_MB",
// "within_goal"); cases that may make more add their allowance to the goal.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"

namespace velmora::bench {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalSeconds = 2.0;
constexpr double kGoalBytesPerFileByte = 8.0;

void WriteFile(const std::string& name, const std::string& bytes);

struct LoadCost {
  double milliseconds = 0;
  double peakBytes = 0;
};

// A small game: a few layers with their records, variables and local scopes of a call.
// Its normal save, written by its own writer without the player's mark, is "normal.dat".
struct BombBench {
  BombBench();

  // Loads the file and draws the frame after it; the game then goes back to the normal
  // save, unmeasured.
  LoadCost Load(const std::string& name);
  // The same; with `runFrame` the frame also runs what the load left to run first (the
  // blocks a save queued), and `inspect` sees the game before it goes back.
  template <typename Inspect>
  LoadCost Load(const std::string& name, bool runFrame, Inspect inspect);

  // The normal save's load, measured once.
  const LoadCost& Baseline();

  BenchGame game;
  std::string normal;
  LoadCost baseline;
  bool baselineMeasured = false;
  bool ok = false;

 private:
  // The load and the frame, measured; the way back to the normal save.
  LoadCost Measured(const std::string& name, bool runFrame);
  void GoBack();
};

// The game of the program, made on its first use.
BombBench& Setup();

// The counters of a case whose last load cost `cost`, beside the baseline.
void Report(benchmark::State& state, const LoadCost& cost, double fileBytes);
// Loads `bytes` written as `name` once per iteration and reports the last load.
void RunCase(benchmark::State& state, const std::string& name, const std::string& bytes);

template <typename Inspect>
LoadCost BombBench::Load(const std::string& name, bool runFrame, Inspect inspect) {
  const LoadCost cost = Measured(name, runFrame);
  inspect(*game.engine);
  GoBack();
  return cost;
}

}  // namespace velmora::bench
