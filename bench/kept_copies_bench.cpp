// The copies that drawing in software keeps of the layers a save from elsewhere scales,
// turns and animates, at 800 x 600, each case's blocks queued on the save's cursor and
// the frames after its load drawn:
// - "scaled": 1,000 plain 16 x 16 layers, each scaled 10000 % by lyprop, then a flip:
//   the load and the two frames after it, which draw every layer once;
// - "turning": 200 such layers, each turning for ever (lytween param=rotate loop=-1):
//   a frame's time, the mean of ten after the first, beside the same frames of the
//   game's own 200 layers ("base_frame_ms": what drawing them costs);
// - "animation": an animation of 3,000 frames of a 16 x 16 picture scaled 100 times,
//   1 ms apart, then a flip: the load, and 1,500 frames drawn one after another as fast
//   as they go (the animation runs on the real clock, and a frame takes longer to draw
//   than the animation's step, so nearly every frame drawn shows a frame of the
//   animation not shown before): what memory the frames hold, and how fast it grew while
//   they were drawn ("MB_per_s").
// Each reports its time in seconds ("s"), the most the program held at once beyond what
// the game held before ("peak_MB", the program's counting operator new), what it still
// holds after the frames ("held_MB") and how far the resident memory rose
// ("resident_MB"), beside the baseline of the same run: the load of a save from elsewhere
// of an ordinary scene (20 layers of 64 x 48, five of them scaled or turned) with its
// first frame ("base_s", "base_peak_MB"). The goal of the cases: at most the baseline's
// peak and the budget of pixels (1 GiB) beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/image_writers.h"
#include "tests/support/peak_growth.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;
using Blocks = std::vector<CScriptBlock>;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kBudgetBytes = 1024.0 * kMiB;
constexpr int kAnimationDraws = 1500;

const char kScript[] = "*wait\n[stop]\n[jump label=wait]\n";

// The game's script, once the screen is set to 800 x 600 for the engine about to start.
std::string OnTheScreen(const char* script) {
  velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
  settings->Set("ini.Width", 800);
  settings->Set("ini.Height", 600);
  return script;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

CScriptBlock Make(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 1);
  block.params = params;
  return block;
}

// A plain 16 x 16 layer scaled a hundredfold, optionally turning for ever.
Blocks ScaledLayer(const std::string& id, bool turning) {
  Blocks blocks{Make("lyc", {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF8040"}}),
                Make("lyprop", {{"id", id}, {"xscale", "10000"}, {"yscale", "10000"}})};
  if (turning)
    blocks.push_back(Make(
        "lytween",
        {{"id", id}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "2000"}, {"loop", "-1"}}));
  return blocks;
}

Blocks ScaledLayers(int count, bool turning) {
  Blocks blocks;
  for (int i = 0; i < count; ++i) {
    const Blocks layer = ScaledLayer("l" + std::to_string(i), turning);
    blocks.insert(blocks.end(), layer.begin(), layer.end());
  }
  blocks.push_back(Make("flip", {}));
  return blocks;
}

Blocks AnimationFrames(int frames) {
  Blocks blocks{Make("anime", {{"id", "a"}, {"mode", "init"}, {"file", "p.png"}})};
  for (int i = 1; i < frames; ++i)
    blocks.push_back(Make("anime", {{"id", "a"},
                                    {"mode", "add"},
                                    {"file", "p.png"},
                                    {"time", std::to_string(i)},
                                    {"xscale", "10000"},
                                    {"yscale", "10000"}}));
  blocks.push_back(Make("anime", {{"id", "a"}, {"mode", "end"}, {"time", std::to_string(frames)}}));
  blocks.push_back(Make("flip", {}));
  return blocks;
}

// An ordinary scene: 20 layers, five of them scaled or turned.
Blocks OrdinaryScene() {
  Blocks blocks;
  for (int i = 0; i < 20; ++i) {
    const std::string id = "scene." + std::to_string(i);
    blocks.push_back(Make("lyc", {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}));
    CScriptBlock::Params props{{"id", id}, {"left", std::to_string(i * 30)}, {"top", std::to_string(i * 20)}};
    if (i % 4 == 0) {
      props["xscale"] = "150";
      props["yscale"] = "150";
      props["rotate"] = std::to_string(i * 7);
    }
    blocks.push_back(Make("lyprop", props));
  }
  blocks.push_back(Make("flip", {}));
  return blocks;
}

struct Cost {
  double seconds = 0;
  double peakBytes = 0;
  double heldBytes = 0;
  double residentBytes = 0;
};

struct KeptCopiesBench {
  KeptCopiesBench() : game(OnTheScreen(kScript)) {
    if (!game.ok) return;
    // The game's own 16 x 16 picture, which the animation's frames show.
    WriteFile("p.png", velmora::test::FlatPng(16, 16, false, 0x40));
    normal = velmora::test::MakeSave(*game.engine);
    WriteFile("normal.dat", normal);
    ok = true;
  }

  // A save from elsewhere whose cursor and call frames queue `blocks`: a save holds at
  // most 256 blocks on each, so each but the last returns to the next.
  std::string SaveQueuing(const Blocks& blocks) {
    CVelmora& engine = *game.engine;
    constexpr size_t kChunk = 250;
    const size_t chunks = (blocks.size() + kChunk - 1) / kChunk;
    for (size_t chunk = chunks; chunk-- > 0;) {
      velmora::CBlockQueue& queue =
          chunk == 0 ? engine.caret.queue : engine.callStack.emplace_back("main.iet", 0).queue;
      const size_t end = std::min(blocks.size(), (chunk + 1) * kChunk);
      for (size_t i = chunk * kChunk; i < end; ++i) queue.push_back(blocks[i]);
      if (chunk + 1 < chunks) queue.push_back(Make("return", {}));
    }
    engine.SetState(CVelmora::RUNNING);
    const std::string bytes = velmora::test::MakeSave(engine);
    GoBack();
    return bytes;
  }

  void Frame() {
    CVelmora& engine = *game.engine;
    now += 16;
    velmora::UpdateTweens(now);
    engine.Update(now);
    engine.Draw();
  }

  // Loads `file` and runs the frames that `after` runs, measured.
  Cost Measure(const std::string& file, const std::function<void()>& after) {
    Cost cost;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    const int64_t residentKiB = velmora::test::PeakGrowthKiB([&] {
      game.engine->ProcessTag(Make("load", {{"file", file}}), false);
      Frame();
      after();
    });
    cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    cost.heldBytes = static_cast<double>(velmora::bench::HeldBytesOfThisThread() - before);
    cost.residentBytes = static_cast<double>(residentKiB) * 1024.0;
    return cost;
  }

  void GoBack() {
    CVelmora& engine = *game.engine;
    velmora::UpdateTweens(now += 16);
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(Make("load", {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    engine.foreignLoads.EndLoadsInARow();
    Frame();
  }

  const Cost& Baseline() {
    if (!baselineMeasured) {
      WriteFile("scene.dat", SaveQueuing(OrdinaryScene()));
      for (int i = 0; i < 2; ++i) {
        baseline = Measure("scene.dat", [] {});
        GoBack();
      }
      baselineMeasured = true;
    }
    return baseline;
  }

  velmora::bench::BenchGame game;
  std::string normal;
  uint32_t now = 1000;
  Cost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

KeptCopiesBench& Setup() {
  static KeptCopiesBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

void Report(benchmark::State& state, const Cost& cost) {
  const Cost& base = Setup().Baseline();
  state.counters["s"] = cost.seconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["held_MB"] = cost.heldBytes / kMiB;
  state.counters["resident_MB"] = cost.residentBytes / kMiB;
  state.counters["base_s"] = base.seconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["goal_peak_MB"] = (base.peakBytes + kBudgetBytes) / kMiB;
  state.counters["x_base"] = base.seconds > 0 ? cost.seconds / base.seconds : 0;
}

void BM_ScaledLayersFromElsewhere(benchmark::State& state) {
  if (!Ready(state)) return;
  KeptCopiesBench& bench = Setup();
  bench.Baseline();
  WriteFile("case.dat", bench.SaveQueuing(ScaledLayers(static_cast<int>(state.range(0)), false)));
  Cost cost;
  for (auto _ : state) {
    cost = bench.Measure("case.dat", [&bench] { bench.Frame(); });
    int scaled = 0;
    for (const auto& [name, child] : bench.game.engine->stage->root->GetFrontChildren())
      scaled += child->GetXScale() == 100 * 65536;
    state.counters["scaled"] = scaled;
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size("case.dat")) / 1024.0;
    bench.GoBack();
  }
  Report(state, cost);
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_ScaledLayersFromElsewhere)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The mean time of ten frames after the first of the layers the load left, or the
// game's own.
double TurningFrameMilliseconds(KeptCopiesBench& bench) {
  bench.Frame();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 10; ++i) bench.Frame();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 10.0;
}

void BM_TurningLayersFromElsewhere(benchmark::State& state) {
  if (!Ready(state)) return;
  KeptCopiesBench& bench = Setup();
  bench.Baseline();
  const int layers = static_cast<int>(state.range(0));
  WriteFile("case.dat", bench.SaveQueuing(ScaledLayers(layers, true)));
  Cost cost;
  double frame = 0;
  double ownFrame = 0;
  for (auto _ : state) {
    cost = bench.Measure("case.dat", [&] { frame = TurningFrameMilliseconds(bench); });
    bench.GoBack();
    // The same layers made by the game's own blocks.
    for (const CScriptBlock& block : ScaledLayers(layers, true)) bench.game.engine->ProcessTag(block, false);
    ownFrame = TurningFrameMilliseconds(bench);
    bench.GoBack();
  }
  Report(state, cost);
  state.counters["frame_ms"] = frame;
  state.counters["base_frame_ms"] = ownFrame;
  state.counters["x_base_frame"] = ownFrame > 0 ? frame / ownFrame : 0;
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_TurningLayersFromElsewhere)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AnimationFramesFromElsewhere(benchmark::State& state) {
  if (!Ready(state)) return;
  KeptCopiesBench& bench = Setup();
  bench.Baseline();
  WriteFile("case.dat", bench.SaveQueuing(AnimationFrames(static_cast<int>(state.range(0)))));
  Cost cost;
  double drawing = 0;
  double heldBeforeDrawing = 0;
  for (auto _ : state) {
    cost = bench.Measure("case.dat", [&] {
      heldBeforeDrawing = static_cast<double>(velmora::bench::HeldBytesOfThisThread());
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kAnimationDraws; ++i) bench.Frame();
      drawing = std::chrono::duration<double>(Clock::now() - start).count();
      heldBeforeDrawing = static_cast<double>(velmora::bench::HeldBytesOfThisThread()) - heldBeforeDrawing;
    });
    bench.GoBack();
  }
  Report(state, cost);
  state.counters["draw_s"] = drawing;
  state.counters["MB_per_s"] = drawing > 0 ? heldBeforeDrawing / kMiB / drawing : 0;
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_AnimationFramesFromElsewhere)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
