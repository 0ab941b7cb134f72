// The backlog's scroll view of pages that saves from elsewhere bring, beside the game's
// own view of its own ordinary pages (the baseline, measured in the same run):
// - "ordinary": an ordinary scene's backlog from elsewhere, 30 pages of three lines of a
//   message window (760 x 140, the default face at 24 pixels), its queue binding the
//   view; "charged_percent" is what the view holds of its bound (goal: under 10);
// - "hostile_pages": the session's case, 101 pages of [font size=12 width=16000
//   height=16000] and a [print] of 32,768 characters, every page's box (0,0)-(0,0), its
//   queue binding the view; then "own_": the same pages loaded without the binding, the
//   game's own blocks opening the view, and "mine_": the player's own save of them,
//   loaded again, the game opening the view.
// Each case times the slower of the first two frames after the load (the queue's blocks,
// the layout and the rendering of the pages in view, "first_ms") and the mean of the 20
// frames after them, the view scrolled up 40 pixels in each ("frame_ms"), beside the
// baseline's ("base_frame_ms", "x_base"; goal: within 50 ms of it, "within_goal"); the
// most bytes held at once beyond what the game held before the load (the program's
// counting operator new, "peak_MB"); what the view holds of text from elsewhere
// ("held_MB") and the characters it shows ("chars"); "stop_ms": the time from a SIGTERM
// sent 20 ms into the first two frames until they returned. The screen is 800 x 600. The
// hostile case's first run renders the glyphs of its size for the process
// ("cold_first_ms"); it is measured again after that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "bench/delayed_stop.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/backlog/cbacklog.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kFramesOpen = 20;
constexpr double kGoalMillisecondsBeyond = 50.0;

const char kScript[] = "*wait\n[stop]\n[jump label=wait]\n";

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 1, std::move(params));
}

// Hiragana in Shift_JIS, one after the other.
std::string Kana(int characters) {
  std::string text;
  for (int i = 0; i < characters; ++i) {
    text += '\x82';
    text += static_cast<char>(0x9f + i % 80);
  }
  return text;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

struct Cost {
  double firstMilliseconds = 0;
  double frameMilliseconds = 0;
  double peakBytes = 0;
  double stopMilliseconds = -1;
  double heldBytes = 0;
  double boundBytes = 0;
  double renderedCharacters = 0;
};

// The screen of the cases' game, 800 x 600, as the stage reads it when the game starts;
// the setting is put back after, for the other benchmarks' games.
struct ScreenSize {
  ScreenSize() {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    width = settings->GetInt("ini.Width");
    height = settings->GetInt("ini.Height");
    settings->Set("ini.Width", 800);
    settings->Set("ini.Height", 600);
  }
  void PutBack() {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    settings->Set("ini.Width", width);
    settings->Set("ini.Height", height);
  }
  int32_t width = 0;
  int32_t height = 0;
};

class ViewBench {
 public:
  ViewBench() : game_(kScript) {
    screen_.PutBack();
    if (!game_.ok) return;
    CVelmora& engine = *game_.engine;
    // The player's own saves: the game without pages, and with its own ordinary pages,
    // whose view is the baseline.
    Save("normal.dat");
    RecordOrdinaryPages();
    Save("own_view.dat");
    // The same pages, brought by a save from elsewhere whose queue binds the view.
    engine.caret.queue.push_back(Block("backloglayer", {{"bind", "1"}}));
    engine.caret.queue.push_back(Block("flip", {}));
    engine.SetState(CVelmora::RUNNING);
    WriteFile("ordinary.dat", velmora::test::MakeSave(engine));
    GoBack();
    // The session's case, with and without the binding.
    RecordHostilePages();
    WriteFile("hostile_waiting.dat", velmora::test::MakeSave(engine));
    engine.caret.queue.push_back(Block("backloglayer", {{"bind", "1"}}));
    engine.caret.queue.push_back(Block("flip", {}));
    engine.SetState(CVelmora::RUNNING);
    WriteFile("hostile.dat", velmora::test::MakeSave(engine));
    GoBack();
    window_ = velmora::bench::HearStopRequests();
    ok = true;
  }

  // The frames after `open` showed the view; with `stop`, once more with a SIGTERM 20 ms
  // into the first two.
  Cost Measure(const std::function<void()>& open, bool stop) {
    Cost cost;
    CVelmora& engine = *game_.engine;
    velmora::CSaveFileQueue::WaitForAll();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    velmora::bench::ResetPeakHeldBytes();
    open();
    // The queue's blocks bind the view in the first frame, and the view lays the pages
    // out in the same or the next.
    for (int i = 0; i < 2; ++i) {
      const Clock::time_point start = Clock::now();
      Frame();
      cost.firstMilliseconds = std::max(cost.firstMilliseconds, Since(start));
    }
    const Clock::time_point frames = Clock::now();
    for (int i = 0; i < kFramesOpen; ++i) {
      Scroll(40);
      Frame();
    }
    cost.frameMilliseconds = Since(frames) / kFramesOpen;
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    cost.heldBytes = static_cast<double>(engine.backlog->GetForeignTextHeld());
    cost.boundBytes = static_cast<double>(engine.backlog->GetForeignTextBound());
    for (const velmora::CBackLog::CPage& page : engine.backlog->GetPages())
      if (page.renderedLayer) cost.renderedCharacters += page.renderedLayer->GetCharacterCount();
    GoBack();
    if (stop && window_) {
      open();
      velmora::CSaveFileQueue::WaitForAll();
      velmora::bench::DelayedStop signal(std::chrono::milliseconds(20));
      Frame();
      Frame();
      cost.stopMilliseconds = signal.MillisecondsBefore(Clock::now());
      velmora::bench::DiscardStopRequest();
      GoBack();
    }
    return cost;
  }

  const Cost& Baseline() {
    if (!baselineMeasured_) {
      const auto open = [this] {
        Load("own_view.dat");
        BindView();
      };
      Measure(open, false);
      baseline_ = Measure(open, false);
      baselineMeasured_ = true;
    }
    return baseline_;
  }

  void Load(const std::string& file) {
    CVelmora& engine = *game_.engine;
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(Block("load", {{"file", file}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  }
  // The game's own blocks open the view.
  void BindView() {
    CVelmora& engine = *game_.engine;
    engine.ProcessTag(Block("backloglayer", {{"bind", "1"}}), false);
    engine.ProcessTag(Block("flip", {}), false);
  }
  void Save(const std::string& file) {
    game_.engine->ProcessTag(Block("save", {{"file", file}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  }

  bool ok = false;

 private:
  static double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  void Frame() {
    CVelmora& engine = *game_.engine;
    now_ += 16;
    velmora::UpdateTweens(now_);
    engine.Update(now_);
    engine.Draw();
  }
  void Scroll(int32_t pixels) {
    CVelmora& engine = *game_.engine;
    engine.ProcessTag(
        Block("lyprop", {{"id", "backlog"}, {"top", std::to_string(engine.backlog->GetY() + pixels)}}),
        false);
  }
  void GoBack() {
    CVelmora& engine = *game_.engine;
    engine.ProcessTag(Block("backloglayer", {{"bind", "0"}}), false);
    velmora::UpdateTweens(now_ += 1000);
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(Block("load", {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    engine.foreignLoads.EndLoadsInARow();
  }
  void RecordOrdinaryPages() {
    CVelmora& engine = *game_.engine;
    engine.ProcessTag(Block("font", {{"left", "20"}, {"top", "440"}, {"width", "760"}, {"height", "140"}}),
                      false);
    engine.ProcessTag(Block("rp", {{"backlog", "0"}}), false);
    for (int page = 0; page < 30; ++page) {
      for (int line = 0; line < 3; ++line) {
        engine.ProcessTag(Block("print", {{"data", Kana(20)}}), false);
        engine.ProcessTag(Block("rt", {}), false);
      }
      engine.ProcessTag(Block("rp", {}), false);
    }
  }
  void RecordHostilePages() {
    CVelmora& engine = *game_.engine;
    const CScriptBlock font = Block("font", {{"size", "12"}, {"width", "16000"}, {"height", "16000"}});
    const CScriptBlock print = Block("print", {{"data", Kana(32768)}});
    engine.backlog->Clear();
    velmora::CTextLayer& layer = *engine.stage->currentMessageLayer;
    for (size_t page = 0; page < velmora::CBackLog::kMaxPages; ++page)
      engine.backlog->Record(layer, {}, {font, print}, true, "");
  }

  ScreenSize screen_;
  velmora::bench::BenchGame game_;
  bool window_ = false;
  uint32_t now_ = 1000;
  Cost baseline_;
  bool baselineMeasured_ = false;
};

ViewBench& Setup() {
  static ViewBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

void Report(benchmark::State& state, const Cost& cost, const std::string& prefix = "") {
  state.counters[prefix + "first_ms"] = cost.firstMilliseconds;
  state.counters[prefix + "frame_ms"] = cost.frameMilliseconds;
  state.counters[prefix + "peak_MB"] = cost.peakBytes / kMiB;
  state.counters[prefix + "held_MB"] = cost.heldBytes / kMiB;
  state.counters[prefix + "chars"] = cost.renderedCharacters;
  if (cost.stopMilliseconds >= 0) state.counters[prefix + "stop_ms"] = cost.stopMilliseconds;
  const Cost& base = Setup().Baseline();
  state.counters[prefix + "within_goal"] =
      cost.frameMilliseconds <= base.frameMilliseconds + kGoalMillisecondsBeyond &&
      cost.firstMilliseconds <= base.firstMilliseconds + kGoalMillisecondsBeyond;
  if (!prefix.empty()) return;
  state.counters["base_first_ms"] = base.firstMilliseconds;
  state.counters["base_frame_ms"] = base.frameMilliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["x_base"] = base.frameMilliseconds > 0 ? cost.frameMilliseconds / base.frameMilliseconds : 0;
}

void BM_BacklogViewOrdinary(benchmark::State& state) {
  if (!Ready(state)) return;
  ViewBench& bench = Setup();
  Cost cost;
  for (auto _ : state) cost = bench.Measure([&] { bench.Load("ordinary.dat"); }, false);
  Report(state, cost);
  state.counters["charged_percent"] = cost.boundBytes > 0 ? 100.0 * cost.heldBytes / cost.boundBytes : -1;
}
BENCHMARK(BM_BacklogViewOrdinary)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BacklogViewHostilePages(benchmark::State& state) {
  if (!Ready(state)) return;
  ViewBench& bench = Setup();
  Cost bound, own, mine;
  for (auto _ : state) {
    // The first text of this size renders its glyphs once for the process.
    state.counters["cold_first_ms"] =
        bench.Measure([&] { bench.Load("hostile.dat"); }, false).firstMilliseconds;
    bound = bench.Measure([&] { bench.Load("hostile.dat"); }, true);
    own = bench.Measure(
        [&] {
          bench.Load("hostile_waiting.dat");
          bench.BindView();
        },
        true);
    bench.Load("hostile_waiting.dat");
    bench.Save("mine.dat");
    mine = bench.Measure(
        [&] {
          bench.Load("mine.dat");
          bench.BindView();
        },
        false);
  }
  Report(state, bound);
  Report(state, own, "own_");
  Report(state, mine, "mine_");
  std::filesystem::remove("mine.dat");
}
BENCHMARK(BM_BacklogViewHostilePages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
