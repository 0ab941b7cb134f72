// What the layers of a save from elsewhere make every frame draw, and the bound of area
// that holds it (engine/savedata/foreign/framearea.h), on the release build in software
// at 800 x 600; run on one core (taskset -c 0) for the figures of the header. Every case
// reports a frame's time ("frame_ms", every layer drawn again) and the screens it drew
// ("drawn_screens") beside those of the baseline measured in the same run: an ordinary
// scene that the player's own save shows, which charges nothing ("base_frame_ms",
// "base_drawn_screens", "x_base", "beyond_ms"). The scene: a background of 800 x 600,
// three characters of 300 x 500, one of them scaled 120 % and turned 10 degrees, and a
// page of text when a CJK font is found.
// - "ordinary scene": the same scene queued by a save from elsewhere: the area its load
//   was charged ("area_screens") against the bound ("bound_screens"), their ratio
//   ("x_bound", under 0.1), and a frame of it;
// - "records": a save from elsewhere whose layer records hold 50,000 (140,000) layers of
//   the game's own background and whose queue holds a flip (case 1): the layers made
//   ("layers"), the load ("load_ms") and the first frame after it; the goal is 50 ms
//   beyond the baseline ("within_goal");
// - "at the bound": a save from elsewhere that asks for 100 layers of the background,
//   copied as they are (0), blended half transparent (1), turning for ever (2) or scaled
//   a little past the screen (3): what the bound let it make, and a frame of it;
// - "gives way": a frame of the game's own 50,000 half-transparent layers of the
//   background, as many as case 1 made, and SIGTERM 20 ms into it: how long after the
//   signal the frame returned ("stop_ms"); the goal is within a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_text_page.h"
#include "bench/delayed_stop.h"
#include "classes/graphics/screenchanges.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/foreign/framearea.h"
#include "tests/support/image_writers.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CFrameArea;
using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;
using Blocks = std::vector<CScriptBlock>;

constexpr double kScreen = 800.0 * 600.0;
constexpr double kGoalBeyondMilliseconds = 50.0;

const char kScript[] = "*wait\n[stop]\n[jump label=wait]\n";

// The game's script, its font set when one is found, once the screen is set to 800 x 600
// for the engine about to start.
std::string GameScript(const std::string& fontPath) {
  velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
  settings->Set("ini.Width", 800);
  settings->Set("ini.Height", 600);
  if (fontPath.empty()) return kScript;
  return "[fontdefault face=\"" + fontPath +
         "\" size=20 left=40 top=420 width=720 height=160]\n[fontinit]\n" + kScript;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

CScriptBlock Make(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 1);
  block.params = params;
  return block;
}

std::string LayerId(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "l%07d", i);
  return id;
}

// The ordinary scene, its text a few lines of the text benchmarks' page.
Blocks OrdinaryScene(bool text) {
  Blocks blocks{Make("lyc", {{"id", "bg"}, {"file", "bg"}}),
                Make("lyc", {{"id", "a"}, {"file", "chara"}}),
                Make("lyc", {{"id", "b"}, {"file", "chara"}}),
                Make("lyc", {{"id", "c"}, {"file", "chara"}}),
                Make("lyprop", {{"id", "a"}, {"left", "30"}, {"top", "80"}}),
                Make("lyprop", {{"id", "b"}, {"left", "250"}, {"top", "80"}}),
                Make("lyprop", {{"id", "c"},
                                {"left", "470"},
                                {"top", "40"},
                                {"xscale", "120"},
                                {"yscale", "120"},
                                {"rotate", "10"}})};
  if (text) {
    const velmora::bench::Page page = velmora::bench::MakePage();
    for (size_t i = 0; i < page.units.size() && i < 40; ++i)
      blocks.push_back(Make("print", {{"data", page.units[i].first}}));
  }
  blocks.push_back(Make("flip", {}));
  return blocks;
}

// How the layers of the background are drawn.
enum class Drawn { kCopied, kBlended, kTurning, kScaled };

// `count` layers of the background under the group "g": copied as they are, blended half
// transparent, turning for ever, or scaled a little past the screen (a copy prepared
// again at every draw, as for a layer over the screen's edge).
Blocks Backgrounds(int count, Drawn drawn) {
  Blocks blocks;
  for (int i = 0; i < count; ++i) {
    const std::string id = "g." + LayerId(i);
    blocks.push_back(Make("lyc", {{"id", id}, {"file", "bg"}}));
    if (drawn == Drawn::kTurning)
      blocks.push_back(Make(
          "lytween",
          {{"id", id}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "3000"}, {"loop", "-1"}}));
    if (drawn == Drawn::kScaled)
      blocks.push_back(Make("lyprop", {{"id", id}, {"xscale", "110"}, {"yscale", "110"}}));
  }
  if (drawn == Drawn::kBlended) blocks.push_back(Make("lyprop", {{"id", "g"}, {"alpha", "128"}}));
  blocks.push_back(Make("flip", {}));
  return blocks;
}

struct FrameAreaBench {
  FrameAreaBench() : fontPath(velmora::bench::FontPath()), game(GameScript(fontPath)) {
    if (!game.ok) return;
    WriteFile("bg.png", velmora::test::FlatPng(800, 600, false, 0x40));
    WriteFile("chara.png", velmora::test::FlatPng(300, 500, false, 0x80));
    WriteFile("normal.dat", velmora::test::MakeSave(*game.engine));
    ok = true;
  }

  CVelmora& Engine() { return *game.engine; }

  // A save from elsewhere whose layer records are `records` and whose cursor queues
  // `blocks` (a save holds at most 256 blocks on a queue; these hold fewer).
  std::string SaveOf(const std::map<std::string, Blocks>& records, const Blocks& blocks) {
    Stage(records, blocks);
    const std::string bytes = velmora::test::MakeSave(Engine());
    GoBack();
    return bytes;
  }
  // The same as the player's own save `name`, written by the game: its blocks are not
  // charged.
  void WriteOwnSave(const std::string& name, const std::map<std::string, Blocks>& records,
                    const Blocks& blocks) {
    Stage(records, blocks);
    Engine().saveData->Save(name, true);
    velmora::CSaveFileQueue::WaitForAll();
    GoBack();
  }
  void Stage(const std::map<std::string, Blocks>& records, const Blocks& blocks) {
    CVelmora& engine = Engine();
    engine.saveData->layerRecords.clear();
    for (const auto& [id, layer] : records) engine.saveData->layerRecords[id] = layer;
    for (const CScriptBlock& block : blocks) engine.caret.queue.push_back(block);
    engine.SetState(CVelmora::RUNNING);
  }

  // One frame: the tweens, the update and the drawing, every layer redrawn.
  void Frame() {
    CVelmora& engine = Engine();
    now += 16;
    velmora::UpdateTweens(now);
    engine.Update(now);
    velmora::MarkScreenChanged();
    engine.Draw();
  }
  // The mean of ten frames after the first, in milliseconds.
  double FrameMilliseconds() {
    Frame();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 10; ++i) Frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 10.0;
  }
  void Load(const std::string& file) {
    Engine().foreignLoads.EndLoadsInARow();
    Engine().ProcessTag(Make("load", {{"file", file}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  }
  // Back to the game's empty screen.
  void GoBack() {
    velmora::UpdateTweens(now += 16);
    Load("normal.dat");
    Engine().foreignLoads.EndLoadsInARow();
    Frame();
  }
  // The game's own blocks.
  void RunOwn(const Blocks& blocks) {
    for (const CScriptBlock& block : blocks) Engine().ProcessTag(block, false);
  }
  // The bound of the last load from elsewhere.
  CFrameArea& LoadsArea() { return Engine().foreignLoads.LoadsInARow(Engine().TakenInputs())->FrameArea(); }

  // A frame of the ordinary scene that the player's own save shows, which is not
  // charged: the baseline of every case.
  double OwnSceneFrame() {
    if (ownSceneFrame == 0) {
      WriteOwnSave("own.dat", {}, OrdinaryScene(!fontPath.empty()));
      Load("own.dat");
      // The frame that runs the queue makes the scene.
      Frame();
      ownSceneFrame = FrameMilliseconds();
      ownScenePixels = static_cast<double>(Engine().stage->DrawnPixels());
      GoBack();
    }
    return ownSceneFrame;
  }

  std::string fontPath;
  velmora::bench::BenchGame game;
  uint32_t now = 1000;
  double ownSceneFrame = 0;
  double ownScenePixels = 0;
  bool ok = false;
};

FrameAreaBench& Setup() {
  static FrameAreaBench bench;
  return bench;
}

// The game started, and its own scene's frame measured before any case.
bool Ready(benchmark::State& state) {
  if (Setup().ok) {
    Setup().OwnSceneFrame();
    return true;
  }
  state.SkipWithError("the game did not start");
  return false;
}

// Reports a frame of `frameMilliseconds` just drawn beside a frame of the game's own
// ordinary scene, and the pixels that each drew.
void ReportBesideOwnScene(benchmark::State& state, double frameMilliseconds) {
  const double drawn = static_cast<double>(Setup().Engine().stage->DrawnPixels());
  const double base = Setup().OwnSceneFrame();
  state.counters["frame_ms"] = frameMilliseconds;
  state.counters["base_frame_ms"] = base;
  state.counters["x_base"] = base > 0 ? frameMilliseconds / base : 0;
  state.counters["beyond_ms"] = frameMilliseconds - base;
  state.counters["drawn_screens"] = drawn / kScreen;
  state.counters["base_drawn_screens"] = Setup().ownScenePixels / kScreen;
}

void BM_OrdinarySceneFromElsewhere(benchmark::State& state) {
  if (!Ready(state)) return;
  FrameAreaBench& bench = Setup();
  WriteFile("scene.dat", bench.SaveOf({}, OrdinaryScene(!bench.fontPath.empty())));
  double frame = 0;
  double charged = 0;
  for (auto _ : state) {
    bench.Load("scene.dat");
    // The frame that runs the queue makes the scene.
    bench.Frame();
    charged = static_cast<double>(bench.LoadsArea().Charged());
    frame = bench.FrameMilliseconds();
    ReportBesideOwnScene(state, frame);
    bench.GoBack();
  }
  state.counters["area_screens"] = charged / kScreen;
  state.counters["bound_screens"] = static_cast<double>(CFrameArea::kBound) / kScreen;
  state.counters["x_bound"] = charged / static_cast<double>(CFrameArea::kBound);
  state.counters["text"] = bench.fontPath.empty() ? 0 : 1;
}
BENCHMARK(BM_OrdinarySceneFromElsewhere)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecordsOfOneBackgroundFromElsewhere(benchmark::State& state) {
  if (!Ready(state)) return;
  FrameAreaBench& bench = Setup();
  std::map<std::string, Blocks> records;
  for (int i = 0; i < state.range(0); ++i)
    records[LayerId(i)] = {Make("lyc", {{"id", LayerId(i)}, {"file", "bg"}})};
  WriteFile("case.dat", bench.SaveOf(records, {Make("flip", {})}));
  double load = 0;
  double frame = 0;
  double layers = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bench.Load("case.dat");
    const Clock::time_point loaded = Clock::now();
    bench.Frame();
    frame = std::chrono::duration<double, std::milli>(Clock::now() - loaded).count();
    load = std::chrono::duration<double, std::milli>(loaded - start).count();
    layers = static_cast<double>(bench.Engine().stage->root->GetFrontChildren().size());
    ReportBesideOwnScene(state, frame);
    bench.GoBack();
  }
  state.counters["load_ms"] = load;
  state.counters["layers"] = layers;
  state.counters["within_goal"] = frame - bench.OwnSceneFrame() <= kGoalBeyondMilliseconds ? 1 : 0;
  std::remove("case.dat");
}
BENCHMARK(BM_RecordsOfOneBackgroundFromElsewhere)
    ->Arg(50000)
    ->Arg(140000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A save from elsewhere asks for 100 layers of the background, of each kind: the bound
// lets it make what it does, and a frame draws them all.
void BM_FrameAtTheBound(benchmark::State& state) {
  if (!Ready(state)) return;
  FrameAreaBench& bench = Setup();
  const auto drawn = static_cast<Drawn>(state.range(0));
  WriteFile("case.dat", bench.SaveOf({}, Backgrounds(100, drawn)));
  double frame = 0;
  double charged = 0;
  double layers = 0;
  for (auto _ : state) {
    bench.Load("case.dat");
    bench.Frame();
    charged = static_cast<double>(bench.LoadsArea().Charged());
    layers = static_cast<double>(bench.Engine().stage->root->FindLayer("g")->GetFrontChildren().size());
    frame = bench.FrameMilliseconds();
    ReportBesideOwnScene(state, frame);
    bench.GoBack();
  }
  state.counters["layers"] = layers;
  state.counters["area_screens"] = charged / kScreen;
  state.counters["bound_screens"] = static_cast<double>(CFrameArea::kBound) / kScreen;
  state.counters["within_goal"] = frame - bench.OwnSceneFrame() <= kGoalBeyondMilliseconds ? 1 : 0;
  std::remove("case.dat");
}
BENCHMARK(BM_FrameAtTheBound)
    ->Arg(static_cast<int>(Drawn::kCopied))
    ->Arg(static_cast<int>(Drawn::kBlended))
    ->Arg(static_cast<int>(Drawn::kTurning))
    ->Arg(static_cast<int>(Drawn::kScaled))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AFrameGivesWayToSigterm(benchmark::State& state) {
  if (!Ready(state)) return;
  FrameAreaBench& bench = Setup();
  if (!velmora::bench::HearStopRequests()) {
    state.SkipWithError("no window to hear the signal through");
    return;
  }
  const int layers = static_cast<int>(state.range(0));
  Blocks blocks;
  for (int i = 0; i < layers; ++i) blocks.push_back(Make("lyc", {{"id", "g." + LayerId(i)}, {"file", "bg"}}));
  blocks.push_back(Make("lyprop", {{"id", "g"}, {"alpha", "128"}}));
  blocks.push_back(Make("flip", {}));
  double stop = 0;
  for (auto _ : state) {
    bench.RunOwn(blocks);
    {
      velmora::bench::DelayedStop signal(std::chrono::milliseconds(20));
      bench.Frame();
      stop = signal.MillisecondsBefore(Clock::now());
    }
    velmora::bench::DiscardStopRequest();
    bench.GoBack();
  }
  const double base = bench.OwnSceneFrame();
  state.counters["stop_ms"] = stop;
  state.counters["base_frame_ms"] = base;
  state.counters["x_base"] = base > 0 ? stop / base : 0;
}
BENCHMARK(BM_AFrameGivesWayToSigterm)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
