// The engine's main road: blocks dispatched per second by the frame update on a
// realistic script, and what one frame costs when there is nothing to do, each beside
// the floor of the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/baseline.h"
#include "bench/bench_game.h"
#include "classes/system/ctimer.h"
#include "engine/cvelmora.h"
#include "platform/console/console.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using velmora::bench::BenchGame;

// A flat loop of var, if and text-free flow tags; every third time round it calls
// three levels deep. It ends in a stop, so no exit (and no exit-time save) happens.
constexpr int kIterations = 300;
const std::string kRealisticScript =
    "[var name=t.i data=0]\n"
    "*loop\n"
    "[var name=t.i data=$t.i+1]\n"
    "[if estimate=$t.i%3==0]\n"
    "[var name=t.a data=$t.i*2]\n"
    "[elseif estimate=$t.i%3==1]\n"
    "[var name=t.b data=\"$'item'+t.i\"]\n"
    "[else]\n"
    "[call label=level1]\n"
    "[/if]\n"
    "[if estimate=$t.i<" +
    std::to_string(kIterations) +
    "]\n"
    "[jump label=loop]\n"
    "[/if]\n"
    "[stop]\n"
    "*level1\n[var name=t.depth data=1]\n[call label=level2]\n[return]\n"
    "*level2\n[var name=t.depth data=2]\n[call label=level3]\n[return]\n"
    "*level3\n[var name=t.depth data=3]\n[return]\n";

// How many blocks one run dispatches, as the trace at level 3 shows them.
int64_t CountDispatchedBlocks(CVelmora& engine) {
  velmora::platform::ScopedConsoleRecorder trace;
  engine.debugMode = 1;
  engine.debugLevel = 3;
  engine.Jump("main.iet", "");
  engine.SetState(CVelmora::RUNNING);
  engine.Update(0);
  engine.debugMode = 0;
  engine.debugLevel = 0;
  return static_cast<int64_t>(trace.lines.size());
}

void DoNothing(CScriptBlock&) {}
void (*volatile g_emptyHandler)(CScriptBlock&) = DoNothing;

// The floor of dispatching `count` blocks: each block of the compiled script in turn
// is copied, its name looked up in the engine's own tag table and an empty function
// called with it.
velmora::bench::Work DispatchFloor(CVelmora& engine, int64_t count) {
  const auto& blocks = engine.scripts.at("main.iet");
  return [&engine, &blocks, count] {
    size_t at = 0;
    for (int64_t i = 0; i < count; ++i, at = (at + 1) % blocks.size()) {
      CScriptBlock copy = *blocks[at];
      benchmark::DoNotOptimize(engine.tagTable.find(copy.command));
      g_emptyHandler(copy);
    }
  };
}

void BM_BlockDispatchInARealisticScript(benchmark::State& state) {
  BenchGame game(kRealisticScript);
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  const int64_t blocks = CountDispatchedBlocks(*game.engine);
  velmora::CTimer* clock = velmora::CTimer::GetInstance();
  double seconds = 0;
  for (auto _ : state) {
    game.engine->Jump("main.iet", "");
    game.engine->SetState(CVelmora::RUNNING);
    const auto start = std::chrono::steady_clock::now();
    game.engine->Update(clock->GetTime());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    seconds += elapsed.count();
    if (game.engine->GetStatus() != CVelmora::STOP) state.SkipWithError("the script did not reach its stop");
  }
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks_per_run"] = static_cast<double>(blocks);
  velmora::bench::ReportBeside(state, seconds * 1e9 / static_cast<double>(state.iterations()),
                               DispatchFloor(*game.engine, blocks));
}
BENCHMARK(BM_BlockDispatchInARealisticScript)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameUpdateWithNothingToDo(benchmark::State& state) {
  BenchGame game("[a]\n");
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  game.engine->SetState(CVelmora::STOP);
  uint32_t now = 1000;
  // The floor of a frame: one block's dispatch.
  velmora::bench::RunBeside(
      state, [&] { game.engine->Update(now += 16); }, DispatchFloor(*game.engine, 1));
  if (game.engine->GetStatus() != CVelmora::STOP) state.SkipWithError("the engine left its wait");
}
BENCHMARK(BM_FrameUpdateWithNothingToDo);

// A long queue on the cursor (Lua can queue any number of blocks, and the whole queue
// runs within one frame): each block beside the same block dispatched on its own, so
// the ratio stays flat as the queue grows when taking the front costs the same at any
// length.
void BM_QueuedBlocksRunInOneFrame(benchmark::State& state) {
  BenchGame game("[stop]\n");
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  CVelmora& engine = *game.engine;
  const int64_t count = state.range(0);
  CScriptBlock block("var", "name", "t.q", 0);
  block.params["data"] = "1";
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine.Jump("main.iet", "");
    for (int64_t i = 0; i < count; ++i) engine.caret.queue.push_back(block);
    engine.SetState(CVelmora::RUNNING);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    engine.Update(0);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    seconds += elapsed.count();
    if (!engine.caret.queue.empty()) state.SkipWithError("the queue did not run");
  }
  state.SetItemsProcessed(state.iterations() * count);
  // The floor: the same blocks handed to the dispatch one by one, without a queue.
  velmora::bench::ReportBeside(state, seconds * 1e9 / static_cast<double>(state.iterations()),
                               [&engine, &block, count] {
                                 for (int64_t i = 0; i < count; ++i) engine.ProcessTag(block, false);
                               });
}
BENCHMARK(BM_QueuedBlocksRunInOneFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
