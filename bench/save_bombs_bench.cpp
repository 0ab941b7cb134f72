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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "bench/bench_text_page.h"
#include "bench/save_load_bench.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/script/evaluationchain.h"
#include "classes/script/evaluationwork.h"
#include "classes/serialize/cserializer.h"
#include "classes/system/ctimer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/image_writers.h"
#include "tests/support/save_bombs.h"
#include "tests/support/wait_end_save.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using velmora::bench::BenchGame;
using velmora::test::SaveBomb;

using velmora::bench::BombBench;
using velmora::bench::kGoalBytesPerFileByte;
using velmora::bench::kGoalSeconds;
using velmora::bench::kMiB;
using velmora::bench::LoadCost;
using velmora::bench::Report;
using velmora::bench::RunCase;
using velmora::bench::Setup;
using velmora::bench::WriteFile;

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

// ---------------------------------------------------------------------------------------
// What a replay makes beyond the first picture: linked characters of page text, and
// edited copies of one shared picture. The replay may take one picture's budget
// (1 GiB) on top of the goal above.

constexpr double kReplayBudgetBytes = 1024.0 * kMiB;

// What writing the budget's bytes into memory new to the process costs on this machine,
// measured once: the least time a replay that makes that many pixels can take.
double FreshBudgetMilliseconds() {
  static const double milliseconds = [] {
    constexpr size_t kBlock = 4u << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    const auto start = std::chrono::steady_clock::now();
    for (double written = 0; written < kReplayBudgetBytes; written += kBlock) {
      blocks.emplace_back(new char[kBlock]);
      std::memset(blocks.back().get(), 0x40, kBlock);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }();
  return milliseconds;
}

void ReportWithinReplayBudget(benchmark::State& state, const LoadCost& cost, double fileBytes) {
  Report(state, cost, fileBytes);
  state.counters["fresh_1GiB_ms"] = FreshBudgetMilliseconds();
  const double goalPeak =
      Setup().Baseline().peakBytes + kGoalBytesPerFileByte * fileBytes + kReplayBudgetBytes;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
}

// Loads `bytes` as a save once per iteration and reports the last load.
void RunReplayCase(benchmark::State& state, const std::string& bytes) {
  BombBench& bench = Setup();
  WriteFile("replay.dat", bytes);
  LoadCost cost;
  for (auto _ : state) cost = bench.Load("replay.dat");
  ReportWithinReplayBudget(state, cost, static_cast<double>(bytes.size()));
  std::filesystem::remove("replay.dat");
}

// The tags of a page whose linked characters each asked for a hit area of about
// 1 GiB: spacing below and between the rows as far as a page may set them.
std::vector<CScriptBlock> LinkedCharacterTags(int characters) {
  return {CScriptBlock("font", 1, {{"kerning", "2000"}, {"spacemiddle", "65536"}, {"spacebottom", "65536"}}),
          CScriptBlock("link", 1, {{"label", "wait"}, {"file", "main.iet"}}),
          CScriptBlock("print", 1, {{"data", std::string(static_cast<size_t>(characters), 'A')}}),
          CScriptBlock("/link", 1)};
}

// The same tags as script text, for the size of the script.
std::string LinkedCharacterScript(int characters) {
  return "[font kerning=2000 spacemiddle=65536 spacebottom=65536][link label=wait][print data=" +
         std::string(static_cast<size_t>(characters), 'A') + "][/link]\n";
}

// A save whose current page holds the linked characters.
void BM_LoadLinkedCharactersFromASave(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  std::vector<CScriptBlock>& page = engine.saveData->pageBlocks[""];
  const std::vector<CScriptBlock> kept = page;
  const std::vector<CScriptBlock> tags = LinkedCharacterTags(static_cast<int>(state.range(0)));
  page.insert(page.end(), tags.begin(), tags.end());
  const std::string bytes = velmora::test::MakeSave(engine);
  page = kept;
  RunReplayCase(state, bytes);
}
BENCHMARK(BM_LoadLinkedCharactersFromASave)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game's own script writes the linked characters: the tags run as its script runs
// them, and the frame after them is drawn; the goal counts the script's size as the
// file's.
void BM_LinkedCharactersFromAScript(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  const int characters = static_cast<int>(state.range(0));
  const std::vector<CScriptBlock> tags = LinkedCharacterTags(characters);
  LoadCost cost;
  for (auto _ : state) {
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    for (const CScriptBlock& tag : tags) engine.ProcessTag(tag, false);
    engine.Draw();
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  }
  ReportWithinReplayBudget(state, cost, static_cast<double>(LinkedCharacterScript(characters).size()));
}
BENCHMARK(BM_LinkedCharactersFromAScript)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// Layers that each show one shared picture of 1024 x 1024 (4 MiB) and edit it, so
// that each edits a copy of its own.
void AddEditedLayers(CVelmora& engine, int layers, bool asScript) {
  WriteFile("edited.png", velmora::test::FlatPng(1024, 1024, false, 0x40));
  for (int i = 0; i < layers; ++i) {
    const std::string id = "edited." + std::to_string(i);
    const CScriptBlock shown("lyc", 1, {{"id", id}, {"file", "edited.png"}});
    const CScriptBlock edited("lyedit", 1, {{"id", id}, {"mode", "negative"}});
    if (asScript) {
      engine.ProcessTag(shown, false);
      engine.ProcessTag(edited, false);
    } else {
      engine.saveData->layerRecords[id] = {shown, edited};
    }
  }
}

// A save with the records of the edited layers, made by hand or written by the
// engine after its script made them (making them is not measured: it asks for every
// copy, as the game's own script may).
void BM_LoadEditedCopies(benchmark::State& state, bool fromAScript) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  const int layers = static_cast<int>(state.range(0));
  AddEditedLayers(engine, layers, fromAScript);
  const std::string bytes = velmora::test::MakeSave(engine);
  if (fromAScript) {
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
  } else {
    for (int i = 0; i < layers; ++i) engine.saveData->layerRecords.erase("edited." + std::to_string(i));
  }
  RunReplayCase(state, bytes);
}
BENCHMARK_CAPTURE(BM_LoadEditedCopies, from_a_save, false)
    ->Arg(300)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadEditedCopies, from_a_script, true)
    ->Arg(300)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------------------
// Character tweens over a page, and the log that waits for a debugger.
//
// A page of 400 characters in the benchmark's CJK font (bench_text_page.h), shown with a
// show list of 20,000 records: loaded from a save that holds the list (field 59) and
// replays the page, and built by a script's scetween tags before scein shows the page.
// Each is measured as the loads above, beside the normal save's load; the goal: within
// 2 s at a peak of at most the baseline's plus 8 times the file's (the script's) size
// plus 1 GiB.
//
// The log case runs some 3 million blocks in one frame, traced at level 3, in debug
// mode 2 without a debugger, beside the same run in debug mode 0: the goal is a peak
// within the waiting log's bound (CVelmora::kPendingLogBytes) of mode 0's peak, with
// 64 KiB for the line being formatted.
// ---------------------------------------------------------------------------------------
namespace {
namespace tweens {

constexpr size_t kShowRecords = 20000;
constexpr double kGoalExtraBytes = 1024.0 * kMiB;
constexpr double kLineBytes = 64.0 * 1024.0;

using velmora::CTextLayer;

CTextLayer::CTweenInfo Fade() {
  CTextLayer::CTweenInfo fade;
  fade.property = CTextLayer::CTweenInfo::PROPERTY_ALPHA;
  fade.offset = -255;
  fade.duration = 1000;
  return fade;
}

// The page's tags: the font, then its 400 characters printed unit by unit.
std::string PageScript(const std::string& fontPath) {
  std::string script =
      "[fontdefault face=\"" + fontPath + "\" size=20 left=40 top=40 width=720 height=520]\n[fontinit]\n";
  for (const auto& [text, ruby] : velmora::bench::MakePage().units)
    script += "[print data=\"" + text + "\"]\n";
  return script;
}

// The tweens still registered end, so that one case's tweens are not held in the next.
void EndTweens() {
  velmora::UpdateTweens(1);
  velmora::UpdateTweens(1u << 30);
}

// The engine's state with the page printed and a show list of `records` fades, as a
// save; the game then goes back to the normal save.
std::string PageSave(const std::string& script, size_t records, int32_t& characters) {
  CVelmora& engine = *Setup().game.engine;
  WriteFile("page.iet", script + "[stop]\n");
  engine.Jump("page.iet", "");
  engine.SetState(CVelmora::RUNNING);
  engine.Update(0);
  characters = engine.stage->currentMessageLayer->GetCharacterCount();
  engine.showTweens[""] = CVelmora::TweenInfos(records, Fade());
  const std::string bytes = velmora::test::MakeSave(engine);
  std::filesystem::remove("page.iet");
  engine.foreignLoads.EndLoadsInARow();
  engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
  velmora::CSaveFileQueue::WaitForAll();
  EndTweens();
  return bytes;
}

void ReportWithinGoal(benchmark::State& state, const LoadCost& cost, double fileBytes, int32_t characters) {
  Report(state, cost, fileBytes);
  const LoadCost& base = Setup().Baseline();
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * fileBytes + kGoalExtraBytes;
  state.counters["characters"] = characters;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
}

bool Ready(benchmark::State& state, const std::string& fontPath) {
  if (Setup().ok && !fontPath.empty()) return true;
  state.SkipWithError("the game did not start, or no CJK font file was found through fontconfig");
  return false;
}

// The save: the page replayed on load is shown with the saved show list.
void BM_LoadShowListOf20000OverAPageOf400(benchmark::State& state) {
  const std::string fontPath = velmora::bench::FontPath();
  if (!Ready(state, fontPath)) return;
  int32_t characters = 0;
  const std::string bytes = PageSave(PageScript(fontPath), kShowRecords, characters);
  WriteFile("tweens.dat", bytes);
  LoadCost cost;
  for (auto _ : state) {
    cost = Setup().Load("tweens.dat");
    EndTweens();
  }
  ReportWithinGoal(state, cost, static_cast<double>(bytes.size()), characters);
  std::filesystem::remove("tweens.dat");
}
BENCHMARK(BM_LoadShowListOf20000OverAPageOf400)->Iterations(1)->Unit(benchmark::kMillisecond);

// The script: 20,000 scetween tags fill the show list, the page is printed, and scein
// shows it again with the list; compiled and run in one frame.
void BM_ScriptShowListOf20000OverAPageOf400(benchmark::State& state) {
  const std::string fontPath = velmora::bench::FontPath();
  if (!Ready(state, fontPath)) return;
  BombBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  std::string script = "[scetween mode=init type=show]\n";
  for (size_t n = 0; n < kShowRecords; ++n)
    script += "[scetween mode=add type=show param=alpha diff=-255 time=1000]\n";
  script += PageScript(fontPath) + "[scein]\n[stop]\n";
  WriteFile("tweens.iet", script);
  LoadCost cost;
  int32_t characters = 0;
  for (auto _ : state) {
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    engine.Jump("tweens.iet", "");
    engine.SetState(CVelmora::RUNNING);
    engine.Update(0);
    engine.Draw();
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    characters = engine.stage->currentMessageLayer->GetCharacterCount();
    if (engine.GetStatus() != CVelmora::STOP) state.SkipWithError("the script did not reach its stop");
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    EndTweens();
  }
  ReportWithinGoal(state, cost, static_cast<double>(script.size()), characters);
  std::filesystem::remove("tweens.iet");
}
BENCHMARK(BM_ScriptShowListOf20000OverAPageOf400)->Iterations(1)->Unit(benchmark::kMillisecond);

// About 3 million blocks in one frame: a million rounds of three.
const char kBlocksScript[] =
    "[var name=t.i data=0]\n*round\n[var name=t.i data=$t.i+1]\n[if estimate=$t.i<1000000]\n"
    "[jump label=round]\n[/if]\n[stop]\n";

// Runs the blocks traced at level 3 in the debug mode: its time and peak.
LoadCost RunBlocksInDebugMode(CVelmora& engine, int32_t mode) {
  engine.debugMode = mode;
  engine.debugLevel = 3;
  velmora::bench::ResetPeakHeldBytes();
  const int64_t before = velmora::bench::HeldBytesOfThisThread();
  const auto start = std::chrono::steady_clock::now();
  engine.Jump("blocks.iet", "");
  engine.SetState(CVelmora::RUNNING);
  engine.Update(0);
  LoadCost cost;
  cost.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
  engine.debugMode = 0;
  engine.debugLevel = 0;
  return cost;
}

void BM_LogOf3MillionBlocksWithoutADebugger(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  CVelmora& engine = *bench.game.engine;
  WriteFile("blocks.iet", kBlocksScript);
  // The first run compiles the script and warms what both find ready.
  RunBlocksInDebugMode(engine, 0);
  LoadCost waiting;
  LoadCost silent;
  size_t held = 0;
  for (auto _ : state) {
    silent = RunBlocksInDebugMode(engine, 0);
    waiting = RunBlocksInDebugMode(engine, 2);
    held = engine.pendingDebuggerLog.size();
    engine.pendingDebuggerLog.clear();
  }
  if (engine.debugger) state.SkipWithError("a debugger channel was open");
  state.counters["ms"] = waiting.milliseconds;
  state.counters["peak_MB"] = waiting.peakBytes / kMiB;
  state.counters["base_ms"] = silent.milliseconds;
  state.counters["base_peak_MB"] = silent.peakBytes / kMiB;
  state.counters["x_base_peak"] = waiting.peakBytes / silent.peakBytes;
  state.counters["log_held_MB"] = static_cast<double>(held) / kMiB;
  const double goalPeak = silent.peakBytes + static_cast<double>(CVelmora::kPendingLogBytes) + kLineBytes;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] = waiting.peakBytes <= goalPeak ? 1.0 : 0.0;
  engine.foreignLoads.EndLoadsInARow();
  engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
  velmora::CSaveFileQueue::WaitForAll();
  std::filesystem::remove("blocks.iet");
}
BENCHMARK(BM_LogOf3MillionBlocksWithoutADebugger)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace tweens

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
    engine.foreignLoads.EndLoadsInARow();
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
        engine.foreignLoads.EndLoadsInARow();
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

// --- Message layers by name ----------------------------------------------------------
// A save's page blocks are kept per message layer, by its name, and loading makes every
// layer the page blocks, the page-start stacks and the list of layers in the tree name:
// many names of a few bytes each ask for many layers.

void BM_LoadPagesOfManyMessageLayers(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  const int layers = static_cast<int>(state.range(0));
  for (int i = 0; i < layers; ++i)
    engine.saveData->pageBlocks["m" + std::to_string(i)] = {CScriptBlock("print", 1, {{"data", "a"}})};
  const std::string bytes = velmora::test::MakeSave(engine);
  engine.saveData->pageBlocks.clear();
  // The layers are the page text's: the replay's allowance holds for them.
  RunReplayCase(state, bytes);
}
BENCHMARK(BM_LoadPagesOfManyMessageLayers)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- Expressions of a save's queued blocks ---------------------------------------------
// Inert var blocks queued on the cursor of a save from elsewhere, which the frame after
// the load runs: texts doubled and then compared 65,536 times, a sum of 200,000 long
// numbers, 200 blocks refused at the text limit, an expression of 8.4 million words
// compiled, and a "$" chain whose text grows each round. Each is timed from the load
// tag to the end of the frame that runs the queue. The goal of each: within 2 s, at a
// peak of at most the normal load's plus 8 times the file's size plus three texts at
// the variables' limit and one parameter's compiled words (at most the work bound).
// "stop_ms" is the time the same expression takes to give up once a stop is asked for
// (a stop check that turns true 20 ms into the evaluation), where it runs that long.

struct QueuedBomb {
  std::map<std::string, std::string> variables;
  std::vector<CScriptBlock> queue;
  // The expression whose evaluation is the longest, and the rounds of its "$" chain.
  std::string longest;
  size_t rounds = 1;
};

CScriptBlock QueuedVar(const std::string& name, const std::string& data) {
  return CScriptBlock("var", 1, {{"name", name}, {"data", data}});
}

QueuedBomb MakeQueuedBomb(int kind) {
  QueuedBomb bomb;
  switch (kind) {
    case 0:  // 16 MB texts compared 65,536 times
      bomb.variables = {{"a", std::string(8000, 'x')}, {"t", "==a"}};
      for (int i = 0; i < 11; ++i) bomb.queue.push_back(QueuedVar("a", "$a+a"));
      for (int i = 0; i < 16; ++i) bomb.queue.push_back(QueuedVar("t", "$t+t"));
      bomb.queue.push_back(QueuedVar("e", "$'a'+t"));
      bomb.queue.push_back(QueuedVar("v", "$$e"));
      bomb.longest = "a" + velmora::test::RepeatedTerms("==a", "", 65536);
      break;
    case 1:  // a sum of 200,000 terms of a megabyte of digits
      bomb.variables = {{"a", std::string(1u << 20, '7')}};
      bomb.longest = velmora::test::RepeatedTerms("a", "+", 200000);
      bomb.queue.push_back(QueuedVar("v", "$" + bomb.longest));
      break;
    case 2:  // 200 blocks refused at the text limit
      bomb.variables = {{"a", std::string(9u << 20, 'x')}};
      for (int i = 0; i < 200; ++i) bomb.queue.push_back(QueuedVar("v", "$a+a"));
      bomb.longest = "a+a";
      break;
    case 3:  // "a+a" doubled 22 times, then compiled: 8.4 million words
      bomb.variables = {{"t", "a+a"}};
      for (int i = 0; i < 22; ++i) bomb.queue.push_back(QueuedVar("t", "$t+'+'+t"));
      bomb.queue.push_back(QueuedVar("v", "$$t"));
      bomb.longest = velmora::test::RepeatedTerms("a", "+", 1u << 23);
      break;
    default:  // a chain of 20,000 rounds that grows a kilobyte each round
      bomb.variables = {{"v", "v+'"}, {"w", std::string(1024, 'a') + "'+w"}};
      bomb.queue.push_back(QueuedVar("x", std::string(20000, '$') + "v+'a'+w"));
      bomb.longest = "v+'a'+w";
      bomb.rounds = 20000;
      break;
  }
  return bomb;
}

// How long the bomb's longest expression takes to give up after a stop is asked for;
// 0 when it ends within the 20 ms before.
double StopMilliseconds(CVelmora& engine, const QueuedBomb& bomb) {
  using Clock = std::chrono::steady_clock;
  for (const auto& [name, value] : bomb.variables) engine.variables->SetString(name, value);
  const Clock::time_point asked = Clock::now() + std::chrono::milliseconds(20);
  velmora::EvaluationWork work(velmora::EvaluationWork::kBound, [asked] { return Clock::now() >= asked; });
  velmora::EvaluationChain chain(*engine.variables, work);
  {
    velmora::CCompute::WorkScope scope(*engine.variables, work);
    chain.Run(engine.variables->EvaluateText(bomb.longest), bomb.rounds - 1);
  }
  const double after = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  for (const auto& [name, value] : bomb.variables) engine.variables->Erase(name);
  return work.Stopped() ? after : 0.0;
}

void BM_LoadQueuedExpressionBomb(benchmark::State& state) {
  BombBench& bench = Setup();
  if (!bench.ok) return RunCase(state, "", "");
  CVelmora& engine = *bench.game.engine;
  const QueuedBomb bomb = MakeQueuedBomb(static_cast<int>(state.range(0)));
  for (const auto& [name, value] : bomb.variables) engine.variables->SetString(name, value);
  for (const CScriptBlock& block : bomb.queue) engine.caret.queue.push_back(block);
  const CVelmora::STATUS status = engine.caret.GetStatus();
  engine.caret.SetStatus(CVelmora::RUNNING);
  const std::string bytes = velmora::test::MakeSave(engine);
  engine.caret.SetStatus(status);
  engine.caret.queue.clear();
  for (const auto& [name, value] : bomb.variables) engine.variables->Erase(name);
  WriteFile("bomb.dat", bytes);
  LoadCost cost;
  bool ran = false;
  for (auto _ : state) {
    cost = bench.Load("bomb.dat", true, [&ran](CVelmora& loaded) { ran = loaded.caret.queue.empty(); });
  }
  if (!ran) state.SkipWithError("the queue did not run in the frame after the load");
  const LoadCost& base = Setup().Baseline();
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * static_cast<double>(bytes.size()) +
                          3.0 * velmora::CVariables::kMaxTextSize + velmora::EvaluationWork::kBound;
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / kMiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["stop_ms"] = StopMilliseconds(engine, bomb);
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
  std::filesystem::remove("bomb.dat");
}
BENCHMARK(BM_LoadQueuedExpressionBomb)
    ->ArgName("case")
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// --- What a save from elsewhere sets for the game's own blocks --------------------------
// Saves without the player's mark, each beside the normal save's load, measured as the
// chain cases are (the load with the frame after it, which runs what the save queued):
// - a copy of the game's thumbnail block, whose file the save names main.iet by its
//   variable: the script stays as it was;
// - a var operation that a variable chooses (file_crc of main.iet), which is not the
//   game's and is dropped, beside a copy of the game's own save-date block whose file
//   the save names /etc/hostname: no time;
// - a cursor in a timed wait whose end the save sets 24.8 days ahead: it runs on in the
//   frame after the load.
// The goal of each: within 2 s, at a peak of at most the baseline's plus 8 times the
// file's size plus the texts that its blocks may make within the text limit (three of
// 16 MiB); what it takes beyond the baseline is mostly the look through the game's
// scripts for the blocks that act.

namespace {

constexpr double kTextsBlocksMayMake = 3 * 16 * kMiB;

// The game's own blocks that name a file by a variable, as save screens do.
const char kVariableNamesScript[] =
    "*thumb\n[takess][savess file=\"$shot\" width=16 height=12]\n[return]\n"
    "*date\n[var name=when system=\"$sy\" file=\"$slot\"]\n[return]\n";
const CScriptBlock kThumbnail("savess", 2, {{"file", "$shot"}, {"width", "16"}, {"height", "12"}});
const CScriptBlock kSaveDate("var", 4, {{"name", "when"}, {"system", "$sy"}, {"file", "$slot"}});

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads `bytes` as a save from elsewhere once per iteration with the frame after it;
// `check` then tells whether the game went on as it should.
template <typename Check>
void RunSetBySaveCase(benchmark::State& state, const std::string& bytes, Check check) {
  WriteFile("set.dat", bytes);
  WriteFile("names.iet", kVariableNamesScript);
  LoadCost cost;
  for (auto _ : state) {
    cost = Setup().Load("set.dat", true, [&](CVelmora& loaded) {
      if (!check(loaded)) state.SkipWithError("the game did not go on as it should");
    });
  }
  const double fileBytes = static_cast<double>(bytes.size());
  Report(state, cost, fileBytes);
  const double goalPeak =
      Setup().Baseline().peakBytes + kGoalBytesPerFileByte * fileBytes + kTextsBlocksMayMake;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
  std::filesystem::remove("set.dat");
  std::filesystem::remove("names.iet");
}

// The engine's state with `queued` on the cursor and the variables set, as a save from
// elsewhere; the engine is given back its own state.
std::string SaveQueuing(const std::vector<CScriptBlock>& queued,
                        const std::vector<std::pair<std::string, std::string>>& variables) {
  CVelmora& engine = *Setup().game.engine;
  for (const auto& [name, value] : variables) engine.variables->SetString(name, value);
  for (const CScriptBlock& block : queued) engine.caret.queue.push_back(block);
  const std::string bytes = velmora::test::MakeSave(engine);
  engine.caret.queue.clear();
  for (const auto& [name, value] : variables) engine.variables->Erase(name);
  return bytes;
}

void BM_LoadThumbnailOverTheScript(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  const std::string script = ReadFile("main.iet");
  RunSetBySaveCase(state, SaveQueuing({CScriptBlock("takess", 0), kThumbnail}, {{"shot", "main.iet"}}),
                   [&script](CVelmora&) { return ReadFile("main.iet") == script; });
}
BENCHMARK(BM_LoadThumbnailOverTheScript)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadFileOperationsByVariables(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  const CScriptBlock crc("var", 0, {{"name", "r"}, {"system", "$sx"}, {"file", "main.iet"}});
  RunSetBySaveCase(
      state,
      SaveQueuing({crc, kSaveDate},
                  {{"sx", "file_crc"}, {"sy", "file_update_time"}, {"slot", "/etc/hostname"}, {"when", "x"}}),
      [](CVelmora& engine) {
        return !engine.variables->Find("r") && engine.variables->Find("when") &&
               engine.variables->GetString("when").empty();
      });
}
BENCHMARK(BM_LoadFileOperationsByVariables)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadWaitEndedFarAhead(benchmark::State& state) {
  if (!Setup().ok) return RunCase(state, "", "");
  CVelmora& engine = *Setup().game.engine;
  const CVelmora::STATUS status = engine.GetStatus();
  engine.caret.SetStatus(CVelmora::WAIT);
  velmora::CSerializer archive;
  velmora::test::WriteStateWithWaitEnds(engine, archive, velmora::test::kFarWaitEnd);
  engine.caret.SetStatus(status);
  const velmora::CBinaryStream::CMemoryInfo* data = archive.GetData();
  const std::string bytes =
      velmora::test::SlotSaveFile(std::string(reinterpret_cast<const char*>(data->data), data->size));
  RunSetBySaveCase(state, bytes, [](CVelmora& engine) { return engine.GetStatus() != CVelmora::WAIT; });
}
BENCHMARK(BM_LoadWaitEndedFarAhead)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
