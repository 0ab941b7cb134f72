// Page breaks, flips and pages whose cost grew out of all proportion to their blocks,
// run as the game's own blocks (the bounds hold whoever runs them):
//   fonts_then_breaks:   [font size=20] 60,000 times, then [rp] 60,000 times;
//                        baseline the same blocks with the stack one deep (stack=0);
//   layer_and_flip:      [lyc] of a 1 x 1 layer and [flip] alternated 20,000 times;
//                        baseline the 20,000 [lyc] alone (goal: at most twice it);
//   line_feeds:          one [print] of 5,000,000 line feeds;
//   negative_kerning:    [font size=8 kerning=-60], then one [print] of 1,000,000 "a";
//                        both with the baseline of an ordinary page (one [print] of 400
//                        characters in 20 lines).
// Each case reports the time of its blocks, the most bytes held at once beyond what the
// game held before (the program's counting operator new), the time of the frame after
// (update and draw, software renderer), what the page kept, and for the prints the time
// from a SIGTERM sent 20 ms into the case until the case gave way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "bench/delayed_stop.h"
#include "classes/text/ctextlayer.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

struct Cost {
  double milliseconds = 0;
  double peakBytes = 0;
  double frameMilliseconds = 0;
  double lines = 0;
  double characters = 0;
  double stopMilliseconds = -1;
};

class PagesGame {
 public:
  PagesGame() : game_("[stop]\n") {}
  bool Ok() const { return game_.ok; }
  void Run(const CScriptBlock& block) { game_.engine->ProcessTag(block, false); }
  // The frame after: the tweens, the update and the draw.
  double Frame() {
    const Clock::time_point start = Clock::now();
    now_ += 16;
    game_.engine->Update(now_);
    game_.engine->Draw();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const velmora::CTextLayer& Page() const { return *game_.engine->stage->currentMessageLayer; }

 private:
  velmora::bench::BenchGame game_;
  uint32_t now_ = 1000;
};

// Runs `blocks` on a fresh game, measured, then the frame after it; with `stop`, on
// another fresh game again with a SIGTERM 20 ms into it.
Cost Measure(const std::function<void(PagesGame&)>& blocks, bool stop) {
  Cost cost;
  {
    PagesGame game;
    if (!game.Ok()) return cost;
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    velmora::bench::ResetPeakHeldBytes();
    const Clock::time_point start = Clock::now();
    blocks(game);
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    game.Frame();
    cost.frameMilliseconds = game.Frame();
    cost.lines = static_cast<double>(game.Page().GetLines().size());
    cost.characters = game.Page().GetCharacterCount();
  }
  if (stop && velmora::bench::HearStopRequests()) {
    PagesGame game;
    velmora::bench::DelayedStop signal(std::chrono::milliseconds(20));
    blocks(game);
    cost.stopMilliseconds = signal.MillisecondsBefore(Clock::now());
    velmora::bench::DiscardStopRequest();
  }
  return cost;
}

// The baseline's fastest of three runs: the first renders the page's glyphs, which the
// process keeps.
Cost Baseline(const std::function<void(PagesGame&)>& blocks) {
  Cost fastest = Measure(blocks, false);
  for (int run = 0; run < 2; ++run) {
    const Cost again = Measure(blocks, false);
    if (again.milliseconds < fastest.milliseconds) fastest = again;
  }
  return fastest;
}

void Report(benchmark::State& state, const Cost& cost, const Cost& base) {
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["frame_ms"] = cost.frameMilliseconds;
  state.counters["lines"] = cost.lines;
  state.counters["chars"] = cost.characters;
  if (cost.stopMilliseconds >= 0) state.counters["stop_ms"] = cost.stopMilliseconds;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["base_frame_ms"] = base.frameMilliseconds;
  state.counters["x_base"] = base.milliseconds > 0 ? cost.milliseconds / base.milliseconds : 0;
}

void OrdinaryPage(PagesGame& game) {
  std::string text;
  for (int line = 0; line < 20; ++line) text += std::string(20, 'a') + "\n";
  game.Run(CScriptBlock("font", 1, {{"size", "16"}, {"width", "800"}, {"height", "600"}}));
  game.Run(CScriptBlock("print", 1, {{"data", text}}));
}

void BM_FontsThenBreaks(benchmark::State& state) {
  const int32_t count = 60000;
  const auto run = [count](const char* stack) {
    return [count, stack](PagesGame& game) {
      for (int32_t i = 0; i < count; ++i)
        game.Run(CScriptBlock("font", 1, {{"size", "20"}, {"stack", stack}}));
      for (int32_t i = 0; i < count; ++i) game.Run(CScriptBlock("rp", 1));
    };
  };
  for (auto _ : state) {
    const Cost cost = Measure(run("1"), false);
    Report(state, cost, Measure(run("0"), false));
  }
}
BENCHMARK(BM_FontsThenBreaks)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LayerAndFlip(benchmark::State& state) {
  const int32_t count = 20000;
  const auto run = [count](bool flip) {
    return [count, flip](PagesGame& game) {
      for (int32_t i = 0; i < count; ++i) {
        game.Run(CScriptBlock(
            "lyc", 1,
            {{"id", "l" + std::to_string(i)}, {"width", "1"}, {"height", "1"}, {"color", "FF8040"}}));
        if (flip) game.Run(CScriptBlock("flip", 1));
      }
    };
  };
  for (auto _ : state) {
    const Cost cost = Measure(run(true), false);
    const Cost base = Measure(run(false), false);
    Report(state, cost, base);
    state.counters["goal_within_2x"] = cost.milliseconds <= 2 * base.milliseconds;
  }
}
BENCHMARK(BM_LayerAndFlip)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LineFeeds(benchmark::State& state) {
  const std::string text(5000000, '\n');
  for (auto _ : state) {
    const Cost cost = Measure(
        [&text](PagesGame& game) {
          game.Run(CScriptBlock("print", 1, {{"data", text}}));
        },
        true);
    Report(state, cost, Baseline(OrdinaryPage));
  }
}
BENCHMARK(BM_LineFeeds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NegativeKerning(benchmark::State& state) {
  const std::string text(1000000, 'a');
  for (auto _ : state) {
    const Cost cost = Measure(
        [&text](PagesGame& game) {
          game.Run(CScriptBlock("font", 1, {{"size", "8"}, {"kerning", "-60"}}));
          game.Run(CScriptBlock("print", 1, {{"data", text}}));
        },
        true);
    Report(state, cost, Baseline(OrdinaryPage));
  }
}
BENCHMARK(BM_NegativeKerning)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
