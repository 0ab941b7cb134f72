#include "bench/save_load_bench.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/allocation_counter.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/system/ctimer.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/save_bombs.h"

namespace velmora::bench {

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

BombBench::BombBench() : game("*wait\n[stop]\n[jump label=wait]\n") {
  if (!game.ok) return;
  CVelmora& engine = *game.engine;
  CDynamicVariables::GetInstance()->Set("SaveDataPath", std::filesystem::current_path().string());
  for (int i = 0; i < 20; ++i) {
    const std::string id = "layer." + std::to_string(i);
    engine.ProcessTag(
        CScriptBlock("lyc", 1, {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}), false);
    engine.ProcessTag(CScriptBlock("lyprop", 1, {{"id", id}, {"left", std::to_string(i * 8)}}), false);
  }
  for (int i = 0; i < 100; ++i)
    engine.ProcessTag(CScriptBlock("var", 1, {{"name", "v" + std::to_string(i)}, {"data", "value"}}), false);
  normal = test::MakeSave(engine);
  WriteFile("normal.dat", normal);
  ok = true;
}

LoadCost BombBench::Load(const std::string& name) {
  return Load(name, false, [](CVelmora&) {});
}

LoadCost BombBench::Measured(const std::string& name, bool runFrame) {
  CVelmora& engine = *game.engine;
  // As a player's click before each load would: no load of the benchmark is one in a
  // row, which would take from the budget of the save from elsewhere before it.
  engine.foreignLoads.EndLoadsInARow();
  CSaveFileQueue::WaitForAll();
  ResetPeakHeldBytes();
  const int64_t before = HeldBytesOfThisThread();
  const auto start = std::chrono::steady_clock::now();
  engine.ProcessTag(CScriptBlock("load", 1, {{"file", name}}), false);
  if (runFrame) engine.Update(CTimer::GetInstance()->GetTime());
  engine.Draw();
  LoadCost cost;
  cost.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.peakBytes = static_cast<double>(PeakHeldBytesOfThisThread() - before);
  return cost;
}

// GCC 12 at -O2 sees the parameters' one-pair initializer list copy from before its std::string
// (offset -48 of an 80-byte temporary): a false positive of the inlined copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
void BombBench::GoBack() {
  game.engine->foreignLoads.EndLoadsInARow();
  game.engine->ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
  CSaveFileQueue::WaitForAll();
}
#pragma GCC diagnostic pop

const LoadCost& BombBench::Baseline() {
  if (!baselineMeasured) {
    // The first load warms what every later one finds ready.
    Load("normal.dat");
    baseline = Load("normal.dat");
    baselineMeasured = true;
  }
  return baseline;
}

BombBench& Setup() {
  static BombBench bench;
  return bench;
}

void Report(benchmark::State& state, const LoadCost& cost, double fileBytes) {
  const LoadCost& base = Setup().Baseline();
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * fileBytes;
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["file_MB"] = fileBytes / kMiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["x_base_peak"] = cost.peakBytes / base.peakBytes;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
}

// Loads `bytes` written as `name` once per iteration and reports the last load.
void RunCase(benchmark::State& state, const std::string& name, const std::string& bytes) {
  BombBench& bench = Setup();
  if (!bench.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  WriteFile(name, bytes);
  LoadCost cost;
  for (auto _ : state) cost = bench.Load(name);
  Report(state, cost, static_cast<double>(bytes.size()));
  std::filesystem::remove(name);
}

}  // namespace velmora::bench
