// The engine's main road: how many blocks the frame update dispatches per second in a
// tight script loop, and what one frame costs when there is nothing to do.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"
#include "classes/system/ctimer.h"
#include "engine/cvelmora.h"

namespace {

using velmora::CVelmora;
using velmora::bench::BenchGame;

// Each level of the macro runs its loop once: the loop, a jump, the call of the next
// level (n - 1) and a return; the deepest level runs its loop and a return.
constexpr char kLoopMacro[] =
    "*step\n"
    "[loop estimate=$n>0]\n"
    "[jump label=body]\n"
    "*body\n"
    "[step n=$n-1]\n"
    "[return]\n"
    "[/loop]\n"
    "[return]\n";

void BM_BlocksDispatchedInALoop(benchmark::State& state) {
  const int64_t levels = state.range(0);
  BenchGame game("[step n=" + std::to_string(levels) + "]\n", kLoopMacro);
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  const int64_t blocksPerRun = 1 + levels * 4 + 2;
  velmora::CTimer* clock = velmora::CTimer::GetInstance();
  for (auto _ : state) {
    game.engine->Jump("main.iet", "");
    const uint32_t start = clock->GetTime();
    game.engine->Update(start);
    const uint32_t end = clock->GetTime();
    state.SetIterationTime((end - start) / 1000.0);
    if (game.engine->GetStatus() != CVelmora::EXIT) state.SkipWithError("the script did not end");
  }
  state.SetItemsProcessed(state.iterations() * blocksPerRun);
}
BENCHMARK(BM_BlocksDispatchedInALoop)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FrameUpdateWithNothingToDo(benchmark::State& state) {
  BenchGame game("[a]\n");
  if (!game.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  game.engine->SetState(CVelmora::STOP);
  uint32_t now = 1000;
  for (auto _ : state) game.engine->Update(now += 16);
  if (game.engine->GetStatus() != CVelmora::STOP) state.SkipWithError("the engine left its wait");
}
BENCHMARK(BM_FrameUpdateWithNothingToDo);

}  // namespace
