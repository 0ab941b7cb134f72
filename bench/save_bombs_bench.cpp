// Loading slot saves that players or a save-transfer server hand over, made hostile:
// millions of local scopes, call-stack frames, font properties or replay records
// claimed by a few megabytes, a file of 600 MB, 200,000 blocks queued on the cursor,
// and eight plain-colour layers of 16384 x 16384 pixels in the replay records.
//
// Each case times the load tag and the frame drawn after it, and takes the most bytes
// that the load held at once beyond what the game held before (the program's counting
// operator new). The baseline is the load of a normal save of the same small game,
// measured the same way. The goal of each case: done within 2 s, at a peak of at most
// the baseline's plus 8 times the file's size ("goal_peak_MB", "within_goal").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/system/ctimer.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using velmora::bench::BenchGame;
using velmora::test::SaveBomb;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalSeconds = 2.0;
constexpr double kGoalBytesPerFileByte = 8.0;

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

struct LoadCost {
  double milliseconds = 0;
  double peakBytes = 0;
};

// A small game: a few layers with their records, variables and local scopes of a call.
struct BombBench {
  BombBench() : game("*wait\n[stop]\n[jump label=wait]\n") {
    if (!game.ok) return;
    CVelmora& engine = *game.engine;
    velmora::CDynamicVariables::GetInstance()->Set("SaveDataPath", std::filesystem::current_path().string());
    for (int i = 0; i < 20; ++i) {
      const std::string id = "layer." + std::to_string(i);
      engine.ProcessTag(
          CScriptBlock("lyc", 1, {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}),
          false);
      engine.ProcessTag(CScriptBlock("lyprop", 1, {{"id", id}, {"left", std::to_string(i * 8)}}), false);
    }
    for (int i = 0; i < 100; ++i)
      engine.ProcessTag(CScriptBlock("var", 1, {{"name", "v" + std::to_string(i)}, {"data", "value"}}),
                        false);
    normal = velmora::test::MakeSave(engine);
    WriteFile("normal.dat", normal);
    ok = true;
  }

  // Loads the file and draws the frame after it; the game then goes back to the normal
  // save, unmeasured.
  LoadCost Load(const std::string& name) {
    CVelmora& engine = *game.engine;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", name}}), false);
    engine.Draw();
    LoadCost cost;
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    return cost;
  }

  const LoadCost& Baseline() {
    if (!baselineMeasured) {
      // The first load warms what every later one finds ready.
      Load("normal.dat");
      baseline = Load("normal.dat");
      baselineMeasured = true;
    }
    return baseline;
  }

  BenchGame game;
  std::string normal;
  LoadCost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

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

void BM_LoadNormalSave(benchmark::State& state) {
  RunCase(state, "again.dat", Setup().normal);
}
BENCHMARK(BM_LoadNormalSave)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadSaveBomb(benchmark::State& state, SaveBomb kind, size_t bytes) {
  if (!Setup().ok) return RunCase(state, "", "");
  RunCase(state, "bomb.dat", velmora::test::MakeSaveBomb(*Setup().game.engine, kind, bytes));
}
BENCHMARK_CAPTURE(BM_LoadSaveBomb, scopes_4MB, SaveBomb::kScopes, 4u << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSaveBomb, scopes_16MB, SaveBomb::kScopes, 16u << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSaveBomb, frames_16MB, SaveBomb::kFrames, 16u << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSaveBomb, font_stacks_16MB, SaveBomb::kFontStacks, 16u << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSaveBomb, layer_records_16MB, SaveBomb::kLayerRecords, 16u << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 200,000 empty blocks queued on the cursor.
void BM_LoadQueueOfEmptyBlocks(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  RunCase(state, "bomb.dat", velmora::test::MakeSaveBombOf(*Setup().game.engine, SaveBomb::kQueue, 200000));
}
BENCHMARK(BM_LoadQueueOfEmptyBlocks)->Iterations(1)->Unit(benchmark::kMillisecond);

// A file of 600 MB, nearly all of it a hole: what reading it costs is the reading.
void BM_LoadFileOf600MB(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  constexpr uintmax_t kBytes = 600u << 20;
  WriteFile("huge.dat", bench.normal);
  std::filesystem::resize_file("huge.dat", kBytes);
  LoadCost cost;
  for (auto _ : state) cost = bench.Load("huge.dat");
  Report(state, cost, static_cast<double>(kBytes));
  std::filesystem::remove("huge.dat");
}
BENCHMARK(BM_LoadFileOf600MB)->Iterations(1)->Unit(benchmark::kMillisecond);

// Eight plain-colour layers of 16384 x 16384 pixels in the replay records.
void BM_LoadEightLargestPlainLayers(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  for (int i = 0; i < 8; ++i) {
    const std::string id = "big." + std::to_string(i);
    engine.saveData->layerRecords[id] = {
        CScriptBlock("lyc", 1, {{"id", id}, {"width", "16384"}, {"height", "16384"}, {"color", "FF0000"}})};
  }
  const std::string bytes = velmora::test::MakeSave(engine);
  for (int i = 0; i < 8; ++i) engine.saveData->layerRecords.erase("big." + std::to_string(i));
  RunCase(state, "bomb.dat", bytes);
}
BENCHMARK(BM_LoadEightLargestPlainLayers)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- Parameters of many leading "$" -------------------------------------------------
// Each "$" is one more round of evaluation; the variable's value is its own name, a
// long one, so that run round by round each dollar evaluates that name again. The
// parameter is half dollars, half the name, and the file holds the name about four
// times in all (twice as the variable, once in the parameter). From a save: a print
// queued on the cursor, which the frame after the load runs, and a replayed lyc
// record; from a script: a block of a script the game jumps to, after a block that
// sets the variable. Each case times the load (or the jump) with the frame after it
// and takes its peak, as above; the argument is about the file's size.

struct DollarChain {
  std::string name;   // the variable, whose value is this name
  std::string value;  // the parameter
};

// A chain for a file of about `fileBytes` bytes.
DollarChain MakeDollarChain(size_t fileBytes) {
  DollarChain chain;
  chain.name = std::string(fileBytes / 4, 'v');
  chain.value = std::string(fileBytes / 4, '$') + chain.name;
  return chain;
}

// `run` once per iteration, measured as BombBench::Load measures a load, with the
// frame after it; `tookValue` then tells whether the block got the chain's value. The
// game goes back to the normal save, unmeasured.
template <typename Run, typename Check>
void RunChainCase(benchmark::State& state, double fileBytes, Run run, Check tookValue) {
  BombBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  LoadCost cost;
  for (auto _ : state) {
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    run(engine);
    engine.Update(velmora::CTimer::GetInstance()->GetTime());
    engine.Draw();
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    if (!tookValue(engine)) state.SkipWithError("the block did not get the chain's value");
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  }
  Report(state, cost, fileBytes);
}

// Loads a save of the game with the chain's variable and `add` done to the engine
// (undone again once saved).
template <typename Add, typename Undo, typename Check>
void RunSavedChainCase(benchmark::State& state, const DollarChain& chain, Add add, Undo undo,
                       Check tookValue) {
  CVelmora& engine = *Setup().game.engine;
  engine.variables->SetString(chain.name, chain.name);
  add(engine);
  const std::string bytes = velmora::test::MakeSave(engine);
  undo(engine);
  engine.variables->Erase(chain.name);
  WriteFile("chain.dat", bytes);
  RunChainCase(
      state, static_cast<double>(bytes.size()),
      [](CVelmora& engine) {
        engine.ProcessTag(CScriptBlock("load", 1, {{"file", "chain.dat"}}), false);
      },
      tookValue);
  std::filesystem::remove("chain.dat");
}

void BM_DollarChainQueuedOnTheCursor(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  const DollarChain chain = MakeDollarChain(static_cast<size_t>(state.range(0)));
  RunSavedChainCase(
      state, chain,
      [&chain](CVelmora& engine) {
        engine.caret.queue.push_back(CScriptBlock("print", "data", chain.value, 1));
      },
      [](CVelmora& engine) { engine.caret.queue.clear(); },
      // The print ran (a name this long is more than a page: it shows nothing).
      [&chain](CVelmora& engine) {
        return engine.caret.queue.empty() && engine.variables->GetString(chain.name) == chain.name;
      });
}
BENCHMARK(BM_DollarChainQueuedOnTheCursor)
    ->Arg(250 << 10)
    ->Arg(1600 << 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_DollarChainInALayerRecord(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  const DollarChain chain = MakeDollarChain(static_cast<size_t>(state.range(0)));
  RunSavedChainCase(
      state, chain,
      [&chain](CVelmora& engine) {
        engine.saveData->layerRecords["chain"] = {CScriptBlock("lyc", 1,
                                                               {{"id", "chain"},
                                                                {"width", "64"},
                                                                {"height", "48"},
                                                                {"color", "FF0000"},
                                                                {"left", chain.value}})};
      },
      [](CVelmora& engine) { engine.saveData->layerRecords.erase("chain"); },
      [](CVelmora& engine) { return engine.stage->root->Find("chain") != nullptr; });
}
BENCHMARK(BM_DollarChainInALayerRecord)
    ->Arg(250 << 10)
    ->Arg(1600 << 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_DollarChainInAScript(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  const DollarChain chain = MakeDollarChain(static_cast<size_t>(state.range(0)));
  const std::string script = "[var name=" + chain.name + " data=" + chain.name + "]\n[var name=t.x data=\"" +
                             chain.value + "\"]\n[stop]\n";
  // A name of its own: the engine keeps the scripts it compiled.
  const std::string file = "chain" + std::to_string(state.range(0)) + ".iet";
  WriteFile(file, script);
  RunChainCase(
      state, static_cast<double>(script.size()),
      [&file](CVelmora& engine) {
        engine.Jump(file, "");
        engine.SetState(CVelmora::RUNNING);
      },
      [&chain](CVelmora& engine) { return engine.variables->GetString("t.x") == chain.name; });
  std::filesystem::remove(file);
}
BENCHMARK(BM_DollarChainInAScript)
    ->Arg(250 << 10)
    ->Arg(1600 << 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
