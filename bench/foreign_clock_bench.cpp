// Saves from elsewhere whose blocks are cheap to weigh and long to run, beside the load
// of a normal save of the same small game (the baseline, measured in the same run):
// - "queued_edits": a queued plain layer of 8192 x 8192 and 100 queued
//   [lyedit mode=negative] of it (about 80 ms each on the release build);
// - "replayed_edits": the same edits as 50 layer records that the load replays; then
//   "own_...": the player's own save of what that load left, loaded again as the player
//   would;
// - "screenshots": 150,000 queued [takess] of the game's screen of 1000 x 700, 256 on the
//   cursor and on each of the call frames that the save holds;
// - "ordinary_scene": what an ordinary scene costs a save from elsewhere: a photographic
//   background of 1280 x 720 (JPEG), three characters of 480 x 800 with alpha (PNG),
//   one scaled and turned, one turning for ever, a page of text; "budget_percent" is
//   the share of the budget its load and frames were charged.
// Each is timed from the load tag to the end of the frames after it ("ms", and "cpu_ms"
// of the game thread's processor time, which the budget counts), its peak taken
// beyond what the game held before (the program's counting operator new); the goal: the
// load and what its blocks do within 2 s and one block's overrun. "stop_ms": the same
// case with SIGTERM sent 20 ms into it, until the frame returns. The file builds on the
// engine before the budget was measured too, to measure the cases "before"; there the
// charge is not told.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "bench/delayed_stop.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "platform/window/window_system.h"
#include "tests/support/image_writers.h"
#include "tests/support/save_bombs.h"

#if __has_include("engine/savedata/foreign/foreignloadclock.h")
#define VELMORA_BUDGET_IN_TIME 1
#endif

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// The game thread's processor time, in ms: what the budget counts.
double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The game waits; it calls "ret" to return at once, and saves in a subroutine.
const char kScript[] = "*wait\n[stop]\n[jump label=wait]\n*ret\n[return]\n";

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 1, std::move(params));
}

const CScriptBlock kLargeLayer =
    Block("lyc", {{"id", "big"}, {"width", "8192"}, {"height", "8192"}, {"color", "204060"}});
const CScriptBlock kNegative = Block("lyedit", {{"id", "big"}, {"mode", "negative"}});

struct Cost {
  double milliseconds = 0;
  double cpuMilliseconds = 0;
  double peakBytes = 0;
  double stopMilliseconds = 0;
  // The budget that the case's load from elsewhere was charged, in ms (-1: not told).
  double chargedMilliseconds = -1;
};

// The screen of the cases' game, 1000 x 700, as the stage reads it when the game
// starts; the setting is put back after, for the other benchmarks' games.
struct ScreenSize {
  ScreenSize() {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    width = settings->GetInt("ini.Width");
    height = settings->GetInt("ini.Height");
    settings->Set("ini.Width", 1000);
    settings->Set("ini.Height", 700);
  }
  void PutBack() {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    settings->Set("ini.Width", width);
    settings->Set("ini.Height", height);
  }
  int32_t width = 0;
  int32_t height = 0;
};

struct ClockBench {
  ClockBench() : game(kScript) {
    screen.PutBack();
    if (!game.ok) return;
    CVelmora& engine = *game.engine;
    for (int i = 0; i < 20; ++i) {
      const std::string id = "layer." + std::to_string(i);
      engine.ProcessTag(Block("lyc", {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}),
                        false);
      engine.ProcessTag(Block("lyprop", {{"id", id}, {"left", std::to_string(i * 8)}}), false);
    }
    normal = velmora::test::MakeSave(engine);
    WriteFile("normal.dat", normal);
    window = velmora::bench::HearStopRequests();
    ok = true;
  }

  // Runs `load(true)` measured, then, where a window hears the signal, `load(false)`
  // with a SIGTERM 20 ms into it. The game goes back to the normal save after each.
  Cost Measure(const std::function<void(bool)>& load) {
    Cost cost;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadMilliseconds();
    load(true);
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.cpuMilliseconds = ThreadMilliseconds() - cpuStart;
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    cost.chargedMilliseconds = Charged();
    GoBack();
    if (window) {
      velmora::CSaveFileQueue::WaitForAll();
      velmora::bench::DelayedStop stop(std::chrono::milliseconds(20));
      load(false);
      cost.stopMilliseconds = stop.MillisecondsBefore(Clock::now());
      velmora::bench::DiscardStopRequest();
      GoBack();
    } else {
      cost.stopMilliseconds = -1;
    }
    return cost;
  }

  // What the last load from elsewhere was charged, in ms; -1 where it is not told.
  double Charged() {
#ifdef VELMORA_BUDGET_IN_TIME
    CVelmora& engine = *game.engine;
    const velmora::CForeignLoadWork* load = engine.foreignLoads.LoadsInARow(engine.TakenInputs());
    return load ? static_cast<double>(load->Used()) / 1e6 : 0.0;
#else
    return -1;
#endif
  }

  // The load tag of `file` and `frames` frames after it.
  void LoadWithFrames(const std::string& file, int frames = 2) {
    CVelmora& engine = *game.engine;
    engine.ProcessTag(Block("load", {{"file", file}}), false);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() {
    CVelmora& engine = *game.engine;
    now += 16;
    velmora::UpdateTweens(now);
    engine.Update(now);
    engine.Draw();
  }

  void GoBack() {
    CVelmora& engine = *game.engine;
    velmora::UpdateTweens(now += 1000);
    // As the player's click before it would: it is no load in a row.
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(Block("load", {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    engine.foreignLoads.EndLoadsInARow();
  }

  const Cost& Baseline() {
    if (!baselineMeasured) {
      auto load = [this](bool) { LoadWithFrames("normal.dat"); };
      Measure(load);
      baseline = Measure(load);
      baselineMeasured = true;
    }
    return baseline;
  }

  // The game's state with `change` made, as a save from elsewhere; the game then goes
  // back to the normal save.
  std::string SaveFromElsewhere(const std::function<void(CVelmora&)>& change) {
    change(*game.engine);
    const std::string bytes = velmora::test::MakeSave(*game.engine);
    GoBack();
    return bytes;
  }

  ScreenSize screen;
  velmora::bench::BenchGame game;
  std::string normal;
  bool window = false;
  uint32_t now = 1000;
  Cost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

ClockBench& Setup() {
  static ClockBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

void Report(benchmark::State& state, const Cost& cost, double fileBytes, const std::string& prefix = "") {
  const Cost& base = Setup().Baseline();
  state.counters[prefix + "ms"] = cost.milliseconds;
  state.counters[prefix + "cpu_ms"] = cost.cpuMilliseconds;
  state.counters[prefix + "peak_MB"] = cost.peakBytes / kMiB;
  state.counters[prefix + "stop_ms"] = cost.stopMilliseconds;
  state.counters[prefix + "charged_ms"] = cost.chargedMilliseconds;
  if (!prefix.empty()) return;
  state.counters["file_MB"] = fileBytes / kMiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["x_base"] = base.milliseconds > 0 ? cost.milliseconds / base.milliseconds : 0;
}

// How many of the large layer's records are edits.
size_t EditRecords(CVelmora& engine) {
  size_t edits = 0;
  for (const CScriptBlock& record : engine.saveData->layerRecords["big"]) edits += record.command == "lyedit";
  return edits;
}

void BM_ClockNormalLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  Cost cost;
  for (auto _ : state) cost = Setup().Measure([](bool) { Setup().LoadWithFrames("normal.dat"); });
  Report(state, cost, static_cast<double>(Setup().normal.size()));
}
BENCHMARK(BM_ClockNormalLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClockQueuedEdits(benchmark::State& state) {
  if (!Ready(state)) return;
  ClockBench& bench = Setup();
  // The layer is queued too: its pixels count in the pixel budget, not in the load's.
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.caret.queue.push_back(kLargeLayer);
    for (int i = 0; i < 100; ++i) engine.caret.queue.push_back(kNegative);
    engine.SetState(CVelmora::RUNNING);
  });
  WriteFile("case.dat", bytes);
  Cost cost;
  size_t edits = 0;
  for (auto _ : state) {
    cost = bench.Measure([&](bool measured) {
      bench.LoadWithFrames("case.dat");
      if (measured) edits = EditRecords(*bench.game.engine);
    });
  }
  Report(state, cost, static_cast<double>(bytes.size()));
  state.counters["edits_run"] = static_cast<double>(edits);
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_ClockQueuedEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ClockReplayedEdits(benchmark::State& state) {
  if (!Ready(state)) return;
  ClockBench& bench = Setup();
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    std::vector<CScriptBlock>& records = engine.saveData->layerRecords["big"];
    records = {kLargeLayer};
    for (int i = 0; i < 50; ++i) records.push_back(kNegative);
  });
  WriteFile("case.dat", bytes);
  Cost foreign, own;
  size_t edits = 0, ownEdits = 0;
  for (auto _ : state) {
    foreign = bench.Measure([&](bool measured) {
      bench.LoadWithFrames("case.dat");
      if (measured) edits = EditRecords(*bench.game.engine);
    });
    // What the load left, saved by the player, and loaded again.
    bench.LoadWithFrames("case.dat");
    bench.game.engine->ProcessTag(Block("save", {{"file", "own.dat"}}), false);
    bench.GoBack();
    own = bench.Measure([&](bool measured) {
      bench.LoadWithFrames("own.dat");
      if (measured) ownEdits = EditRecords(*bench.game.engine);
    });
  }
  Report(state, foreign, static_cast<double>(bytes.size()));
  Report(state, own, 0, "own_");
  state.counters["edits_run"] = static_cast<double>(edits);
  state.counters["own_edits_run"] = static_cast<double>(ownEdits);
  std::filesystem::remove("case.dat");
  std::filesystem::remove("own.dat");
}
BENCHMARK(BM_ClockReplayedEdits)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ClockScreenshots(benchmark::State& state) {
  if (!Ready(state)) return;
  ClockBench& bench = Setup();
  constexpr int kShots = 150000;
  constexpr int kPerQueue = 256;
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.SetState(CVelmora::RUNNING);
    for (int shots = 0; shots < kShots;) {
      for (int i = 0; i < kPerQueue && shots < kShots; ++i, ++shots)
        engine.caret.queue.push_back(Block("takess", {}));
      if (shots < kShots) engine.Call("main.iet", "ret");
    }
  });
  WriteFile("case.dat", bytes);
  Cost cost;
  for (auto _ : state) cost = bench.Measure([&](bool) { bench.LoadWithFrames("case.dat"); });
  Report(state, cost, static_cast<double>(bytes.size()));
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_ClockScreenshots)->Iterations(1)->Unit(benchmark::kMillisecond);

// A photograph-like picture: smooth gradients with a fine grain, which compress and
// decode as a real scene's do rather than as a flat colour's.
velmora::test::Bytes SceneRows(int width, int height, int channels, int seed) {
  velmora::test::Bytes rows(static_cast<size_t>(width) * height * channels);
  uint32_t grain = 2463534242u + static_cast<uint32_t>(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      grain ^= grain << 13;
      grain ^= grain >> 17;
      grain ^= grain << 5;
      for (int c = 0; c < channels; ++c) {
        const double wave = std::sin((x * (c + 1) + y * (3 - c)) * 0.01 + seed);
        const int value = 128 + static_cast<int>(100 * wave) + static_cast<int>(grain >> (c * 8) & 7);
        rows[(static_cast<size_t>(y) * width + x) * channels + c] = static_cast<uint8_t>(value);
      }
      // A figure: opaque in an ellipse, clear around it.
      if (channels == 4) {
        const double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
        rows[(static_cast<size_t>(y) * width + x) * 4 + 3] = dx * dx + dy * dy < 1.0 ? 255 : 0;
      }
    }
  }
  return rows;
}

void WriteScenePictures() {
  const velmora::test::Bytes background =
      velmora::test::WriteJpeg(1280, 720, 3, SceneRows(1280, 720, 3, 1), 90);
  WriteFile("bg.jpg", std::string(background.begin(), background.end()));
  for (int i = 0; i < 3; ++i) {
    velmora::test::PngPicture chara;
    chara.width = 480;
    chara.height = 800;
    chara.colourType = 6;
    chara.rows = SceneRows(chara.width, chara.height, 4, i + 2);
    const velmora::test::Bytes png = velmora::test::WritePng(chara);
    WriteFile("chara" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
  }
}

void BM_ClockOrdinaryScene(benchmark::State& state) {
  if (!Ready(state)) return;
  ClockBench& bench = Setup();
  WriteScenePictures();
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.ProcessTag(Block("lyc", {{"id", "bg"}, {"file", "bg.jpg"}}), false);
    for (int i = 0; i < 3; ++i) {
      const std::string id = "chara" + std::to_string(i);
      engine.ProcessTag(Block("lyc", {{"id", id}, {"file", id + ".png"}}), false);
      engine.ProcessTag(Block("lyprop", {{"id", id}, {"left", std::to_string(100 + 300 * i)}}), false);
    }
    engine.ProcessTag(
        Block("lyprop", {{"id", "chara1"}, {"xscale", "120"}, {"yscale", "120"}, {"rotate", "10"}}), false);
    engine.ProcessTag(Block("lytween", {{"id", "chara2"},
                                        {"param", "rotate"},
                                        {"from", "0"},
                                        {"to", "360"},
                                        {"time", "4000"},
                                        {"loop", "-1"}}),
                      false);
    engine.ProcessTag(Block("print", {{"data",
                                       "\x82\xb1\x82\xea\x82\xcd\x95\x81\x92\xca\x82\xcc\x8f\xea\x96"
                                       "\xca\x82\xc5\x82\xb7\x81\x42"}}),
                      false);
  });
  WriteFile("case.dat", bytes);
  Cost cost;
  for (auto _ : state) cost = bench.Measure([&](bool) { bench.LoadWithFrames("case.dat", 30); });
  Report(state, cost, static_cast<double>(bytes.size()));
  // Of two seconds.
  state.counters["budget_percent"] = cost.chargedMilliseconds < 0 ? -1 : cost.chargedMilliseconds / 20.0;
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_ClockOrdinaryScene)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
