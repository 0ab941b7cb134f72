// Saves from elsewhere whose page and backlog a game lists and runs again through the
// tag tag, as a game that redraws its text does: a backlog page holding blocks that act
// (a download, Lua, a file copy), a page block with a key of commas that read back as a
// handler before, and a page and a backlog page each holding a parameter of 8 MiB of
// commas and backslashes, whose listing doubles it.
//
// Each case times the load, the game's rebuild of its page and of its oldest backlog
// page, and the frame after them, and takes the most bytes held at once beyond what the
// game held before (the program's counting operator new). The baseline is a save of the
// same game with an ordinary page and backlog page, measured the same way. The goal of
// each case: done within 2 s, at a peak of at most the baseline's plus 8 times the
// file's size plus three texts of 16 MiB ("goal_peak_MB", "within_goal").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "classes/system/ctimer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalSeconds = 2.0;
constexpr double kGoalBytesPerFileByte = 8.0;
constexpr double kGoalTextsBytes = 3 * 16 * kMiB;

// Rebuilds the current page, then the oldest backlog page, from the listings.
const char* const kGame =
    "*wait\n[stop]\n[jump label=wait]\n"
    "*rebuild\n[var name=t.l system=get_message_tags]\n[call label=each]\n"
    "[var name=t.l system=get_backlog_tags page=0]\n[call label=each]\n[jump label=wait]\n"
    "*each\n[rp backlog=0]\n[var name=t.i data=0]\n"
    "[loop estimate=\"$t.i < t.l.size\"]\n[tag data=\"$t.l.(t.i)\"]\n[var name=t.i data=\"$t.i + "
    "1\"]\n[/loop]\n"
    "[return]\n";

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

struct Cost {
  double milliseconds = 0;
  double peakBytes = 0;
  // The blocks of the backlog page that the game built again: the rebuild ran.
  int32_t rebuilt = 0;
};

std::vector<CScriptBlock> OrdinaryPage() {
  return {CScriptBlock("print", 1, {{"data", "Hello, world."}}), CScriptBlock("font", 2, {{"size", "20"}}),
          CScriptBlock("print", 3, {{"data", "C:\\saves\\"}}), CScriptBlock("/font", 4),
          CScriptBlock("rt", 5)};
}

struct TextsBench {
  TextsBench() : game(kGame) {
    if (!game.ok) return;
    velmora::CDynamicVariables::GetInstance()->Set("SaveDataPath", std::filesystem::current_path().string());
    CVelmora& engine = *game.engine;
    Run(CScriptBlock("lyc", 1, {{"id", "a"}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}));
    Run(CScriptBlock("save", 1, {{"file", "clean.dat"}}));
    normal = SaveWith(OrdinaryPage(), OrdinaryPage());
    WriteFile("normal.dat", normal);
    ok = engine.saveData != nullptr;
  }

  void Run(const CScriptBlock& block) { game.engine->ProcessTag(block, false); }

  // A save of the game from elsewhere whose current page and one backlog page hold
  // `page` and `backlogPage`; the game goes back to the clean save.
  std::string SaveWith(const std::vector<CScriptBlock>& page, const std::vector<CScriptBlock>& backlogPage) {
    CVelmora& engine = *game.engine;
    engine.saveData->pageBlocks[""] = page;
    engine.backlog->Record(*engine.stage->currentMessageLayer, {}, backlogPage, true, "");
    const std::string bytes = velmora::test::MakeSave(engine);
    Run(CScriptBlock("load", 1, {{"file", "clean.dat"}}));
    velmora::CSaveFileQueue::WaitForAll();
    return bytes;
  }

  // Loads the file, rebuilds the page and the backlog page, and draws the frame after
  // them; the game then goes back to the clean save, unmeasured.
  Cost LoadAndRebuild(const std::string& name) {
    CVelmora& engine = *game.engine;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    Run(CScriptBlock("load", 1, {{"file", name}}));
    engine.Jump("", "rebuild");
    engine.Update(velmora::CTimer::GetInstance()->GetTime());
    engine.Draw();
    Cost cost;
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    cost.rebuilt = engine.variables->GetInt("t.i");
    Run(CScriptBlock("load", 1, {{"file", "clean.dat"}}));
    velmora::CSaveFileQueue::WaitForAll();
    return cost;
  }

  const Cost& Baseline() {
    if (!baselineMeasured) {
      // The first load warms what every later one finds ready.
      LoadAndRebuild("normal.dat");
      baseline = LoadAndRebuild("normal.dat");
      baselineMeasured = true;
    }
    return baseline;
  }

  velmora::bench::BenchGame game;
  std::string normal;
  Cost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

TextsBench& Setup() {
  static TextsBench bench;
  return bench;
}

void RunCase(benchmark::State& state, const std::function<std::string(TextsBench&)>& make) {
  TextsBench& bench = Setup();
  if (!bench.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  const std::string bytes = make(bench);
  WriteFile("case.dat", bytes);
  Cost cost;
  for (auto _ : state) cost = bench.LoadAndRebuild("case.dat");
  const Cost& base = bench.Baseline();
  const double fileBytes = static_cast<double>(bytes.size());
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * fileBytes + kGoalTextsBytes;
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["rebuilt"] = cost.rebuilt;
  state.counters["file_MB"] = fileBytes / kMiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
  std::filesystem::remove("case.dat");
}

void BM_RebuildNormalSave(benchmark::State& state) {
  RunCase(state, [](TextsBench& bench) { return bench.normal; });
}
BENCHMARK(BM_RebuildNormalSave)->Iterations(3)->Unit(benchmark::kMillisecond);

// A backlog page whose blocks download a script, run Lua and copy a file.
void BM_RebuildBacklogThatActs(benchmark::State& state) {
  RunCase(state, [](TextsBench& bench) {
    return bench.SaveWith(
        OrdinaryPage(),
        {CScriptBlock("print", 0, {{"data", "x"}}),
         CScriptBlock("httpget", 0, {{"url", "http://127.0.0.1:9/evil.iet"}, {"file", "evil.iet"}}),
         CScriptBlock("calllua", 0, {{"function", "os.exit"}}),
         CScriptBlock("file", 0, {{"command", "copy"}, {"src", "main.iet"}, {"dst", "copied.txt"}})});
  });
}
BENCHMARK(BM_RebuildBacklogThatActs)->Iterations(3)->Unit(benchmark::kMillisecond);

// A tween of the page whose key of commas read back as a handler that copies a file.
void BM_RebuildKeyOfCommas(benchmark::State& state) {
  RunCase(state, [](TextsBench& bench) {
    std::vector<CScriptBlock> page = OrdinaryPage();
    page.push_back(CScriptBlock("lytween", 0,
                                {{"id", "a"},
                                 {"param", "left"},
                                 {"from", "0"},
                                 {"to", "4"},
                                 {"time", "1"},
                                 {"handler,file,command,copy,src,main.iet,dst,copied.txt,zz", "v"}}));
    return bench.SaveWith(page, OrdinaryPage());
  });
}
BENCHMARK(BM_RebuildKeyOfCommas)->Iterations(3)->Unit(benchmark::kMillisecond);

// A parameter of nearly 8 MiB of commas and backslashes on the page and on the backlog
// page: the listing writes nearly 16 MiB for each, the most a variable holds, which the
// tag tag reads back.
void BM_RebuildEightMiBOfEscapes(benchmark::State& state) {
  RunCase(state, [](TextsBench& bench) {
    std::string escapes((8u << 20) - 64, ',');
    for (size_t i = 0; i < escapes.size(); i += 2) escapes[i] = '\\';
    std::vector<CScriptBlock> page = OrdinaryPage();
    page.push_back(CScriptBlock("rt", 0, {{"x", escapes}}));
    return bench.SaveWith(page, page);
  });
}
BENCHMARK(BM_RebuildEightMiBOfEscapes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
