// What a save from elsewhere leaves to run later, what its budget refused, and its loads
// in a row, each beside the load of a normal save of the same small game (the save of
// save_bombs_bench.cpp's game):
// - "handler": a layer record whose tween ends in the frame after the load, with a var
//   handler of 64 "$" parameters, each cheap as the load replays it (one variable's
//   text) and a "$" chain of 20,000 rounds, each a kilobyte longer, when the handler
//   runs;
// - "refused_by_bound": 16 layer records each with such a chain in a parameter, and
//   "refused_by_budget": 16 records of about 200 MiB of work each, of which the budget
//   takes what two seconds hold; then "own_after_..." the player's own save of what that load left, saved
//   and loaded again as the player would (what ran stays, unweighed, as the player's
//   own; what was refused is gone);
// - "self": a save whose cursor stands on the game's [load file="$slot"], naming itself;
// - pictures and sounds that queued blocks make: three lyc of a gigabyte's picture each
//   (whose goal is the decoder's own speed for what the budget takes: "x_decode"), and
//   twenty seplay of a sound whose setup is at the decoder's bound;
// - "queued_behind_the_games_save": a save whose cursor stands on the game's own save in
//   a subroutine ([save file=own.dat]), its caller's frame queuing blocks that double a
//   text to "1+1+...+1" of 2^21 terms and then compile it, a dozen times, once the
//   subroutine returns; then "own_...": the load of the save the game made there, whose
//   blocks from elsewhere are weighed again;
// - "variables_past_the_games_room": a save whose variables, with the game-wide ones the
//   game holds, fill the variable store to its bound: refused before anything changes,
//   the game's own assignment then stored.
// Each is timed from the load tag to the end of the frame after it (the tweens' end and
// what it runs), its peak taken beyond what the game held before (the program's counting
// operator new). The goal of each: within 2 s, at a peak of at most the normal load's
// plus 8 times the file's size plus three texts at the variables' limit. "stop_ms": the
// same case again with SIGTERM sent 20 ms into it: the time from the signal until the
// frame returns (goal: 0.1 s; 0 when the case ended before the signal).
// "resident_peak_MB": how far the resident memory rose over the load, with what the
// decoders allocate for themselves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "bench/delayed_stop.h"
#include "bench/libpng_decode.h"
#include "classes/script/evaluationwork.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "platform/window/window_system.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/peak_growth.h"
#include "tests/support/save_bombs.h"
#include "tests/support/shown_pictures.h"
#include "tests/support/sound_fixtures.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalSeconds = 2.0;
constexpr double kGoalBytesPerFileByte = 8.0;
constexpr double kGoalStopMilliseconds = 100.0;
constexpr int kCostlyRecords = 16;

// The game's menu loads a slot that a variable names.
// and saves the game in a subroutine, as at an autosave of its own.
const char kScript[] =
    "*wait\n[stop]\n[jump label=wait]\n*again\n[load file=\"$slot\"]\n[var name=after data=1]\n[jump "
    "label=wait]\n*own\n[save file=own.dat]\n[return]\n";

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A "$" chain of 20,000 rounds, each a kilobyte longer than the last, and the variables
// it reads.
const std::string kChain = std::string(20000, '$') + "v+'a'+w";
void SetChainVariables(CVelmora& engine) {
  engine.variables->SetString("v", "v+'");
  engine.variables->SetString("w", std::string(1024, 'a') + "'+w");
}

// The time that the last load from elsewhere was charged, in ms.
double BudgetUsedMilliseconds(CVelmora& engine) {
  const velmora::CForeignLoadWork* load = engine.foreignLoads.LoadsInARow(engine.TakenInputs());
  return load ? static_cast<double>(load->Used()) / 1e6 : 0.0;
}

struct Cost {
  double milliseconds = 0;
  double peakBytes = 0;
  double stopMilliseconds = 0;
};

struct LaterWorkBench {
  LaterWorkBench() : game(kScript) {
    if (!game.ok) return;
    CVelmora& engine = *game.engine;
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
    window = velmora::bench::HearStopRequests();
    ok = true;
  }

  // Runs `load(true)` (a load, with the frame after it) measured, then, where a window
  // hears the signal, `load(false)` with a SIGTERM 20 ms into it. The game goes back to
  // the normal save, unmeasured, after each.
  Cost Measure(const std::function<void(bool)>& load) {
    Cost cost;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    load(true);
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    GoBack();
    if (window) {
      velmora::CSaveFileQueue::WaitForAll();
      velmora::bench::DelayedStop stop(std::chrono::milliseconds(20));
      load(false);
      cost.stopMilliseconds = stop.MillisecondsBefore(Clock::now());
      // The request was for the measure only.
      velmora::bench::DiscardStopRequest();
      GoBack();
    } else {
      cost.stopMilliseconds = -1;
    }
    return cost;
  }

  // The load tag of `file` and the frame after it, in which the tweens end.
  void LoadWithFrame(const std::string& file) {
    CVelmora& engine = *game.engine;
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", file}}), false);
    Frame();
  }
  void Frame() {
    CVelmora& engine = *game.engine;
    now += 1000;
    velmora::UpdateTweens(now);
    velmora::UpdateTweens(now + 1000);
    engine.Update(now + 1000);
    engine.Draw();
    now += 1000;
  }

  void GoBack() {
    CVelmora& engine = *game.engine;
    velmora::UpdateTweens(now += 1000);
    // As the player's click before it would: it is no load in a row.
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", "normal.dat"}}), false);
    velmora::CSaveFileQueue::WaitForAll();
    engine.foreignLoads.EndLoadsInARow();
  }

  const Cost& Baseline() {
    if (!baselineMeasured) {
      auto load = [this](bool) { LoadWithFrame("normal.dat"); };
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

  velmora::bench::BenchGame game;
  std::string normal;
  // A signal is heard (delayed_stop.h).
  bool window = false;
  uint32_t now = 1000;
  Cost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

LaterWorkBench& Setup() {
  static LaterWorkBench bench;
  return bench;
}

void Report(benchmark::State& state, const Cost& cost, double fileBytes) {
  const Cost& base = Setup().Baseline();
  const double goalPeak =
      base.peakBytes + kGoalBytesPerFileByte * fileBytes + 3.0 * velmora::CVariables::kMaxTextSize;
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["file_MB"] = fileBytes / kMiB;
  state.counters["stop_ms"] = cost.stopMilliseconds;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] = cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak &&
                                          cost.stopMilliseconds <= kGoalStopMilliseconds
                                      ? 1.0
                                      : 0.0;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

// Loads `bytes` as "case.dat" with the frame after it.
void RunLoadCase(benchmark::State& state, const std::string& bytes,
                 const std::function<bool(CVelmora&)>& check) {
  LaterWorkBench& bench = Setup();
  WriteFile("case.dat", bytes);
  Cost cost;
  bool checked = true;
  double used = 0;
  int64_t residentKiB = 0;
  for (auto _ : state) {
    cost = bench.Measure([&](bool measured) {
      if (!measured) {
        bench.LoadWithFrame("case.dat");
        return;
      }
      // What the decoders hold besides the counted operator new (libpng's and
      // libvorbis's own allocations) shows in the resident memory.
      residentKiB = velmora::test::PeakGrowthKiB([&] { bench.LoadWithFrame("case.dat"); });
      checked = checked && check(*bench.game.engine);
      used = BudgetUsedMilliseconds(*bench.game.engine);
    });
  }
  if (!checked) state.SkipWithError("the game did not go on as it should");
  Report(state, cost, static_cast<double>(bytes.size()));
  state.counters["budget_used_ms"] = used;
  state.counters["resident_peak_MB"] = static_cast<double>(residentKiB) / 1024.0;
  std::filesystem::remove("case.dat");
}

void BM_NormalLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  RunLoadCase(state, Setup().normal, [](CVelmora&) { return true; });
}
BENCHMARK(BM_NormalLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TweenHandlerOf64Chains(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string bytes = Setup().SaveFromElsewhere([](CVelmora& engine) {
    SetChainVariables(engine);
    engine.variables->SetString("h", kChain);
    CScriptBlock tween("lytween", 1,
                       {{"id", "tweened"},
                        {"param", "left"},
                        {"from", "0"},
                        {"to", "4"},
                        {"time", "1"},
                        {"handler", "var"},
                        {"name", "r"}});
    for (int i = 0; i < 64; ++i) tween.params["data" + std::to_string(i)] = "$h";
    engine.saveData->layerRecords["tweened"] = {
        CScriptBlock("lyc", 1, {{"id", "tweened"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        tween};
  });
  // The handler ran and did not pass its bound: r is not set.
  RunLoadCase(state, bytes, [](CVelmora& engine) {
    return engine.stage->root->Find("tweened") && !engine.variables->Find("r");
  });
}
BENCHMARK(BM_TweenHandlerOf64Chains)->Iterations(1)->Unit(benchmark::kMillisecond);

// 16 records of costly work each: the save, and the player's own save of what its load
// left, loaded again.
void RunRefusedCase(benchmark::State& state, const std::function<std::string(int)>& costly) {
  LaterWorkBench& bench = Setup();
  const std::string bytes = bench.SaveFromElsewhere([&costly](CVelmora& engine) {
    SetChainVariables(engine);
    engine.variables->SetString("long", std::string(1u << 20, 'a'));
    for (int i = 0; i < kCostlyRecords; ++i) {
      const std::string id = "costly." + std::to_string(i);
      engine.saveData->layerRecords[id] = {
          CScriptBlock("lyc", 1, {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
          CScriptBlock("lyprop", 1, {{"id", id}, {"left", costly(i)}})};
    }
  });
  WriteFile("case.dat", bytes);
  Cost foreign, own;
  size_t kept = 0;
  double used = 0;
  for (auto _ : state) {
    foreign = bench.Measure([&](bool measured) {
      bench.LoadWithFrame("case.dat");
      if (measured) used = BudgetUsedMilliseconds(*bench.game.engine);
    });
    // What the load left, saved by the player.
    bench.LoadWithFrame("case.dat");
    CVelmora& engine = *bench.game.engine;
    kept = 0;
    for (const auto& [id, records] : engine.saveData->layerRecords)
      for (const CScriptBlock& record : records)
        kept += id.rfind("costly.", 0) == 0 && record.command == "lyprop";
    engine.ProcessTag(CScriptBlock("save", 1, {{"file", "own.dat"}}), false);
    bench.GoBack();
    own = bench.Measure([&](bool) { bench.LoadWithFrame("own.dat"); });
  }
  Report(state, foreign, static_cast<double>(bytes.size()));
  state.counters["own_ms"] = own.milliseconds;
  state.counters["own_peak_MB"] = own.peakBytes / kMiB;
  state.counters["own_stop_ms"] = own.stopMilliseconds;
  state.counters["records_kept"] = static_cast<double>(kept);
  state.counters["budget_used_ms"] = used;
  state.counters["own_within_goal"] =
      own.milliseconds <= kGoalSeconds * 1000.0 && own.stopMilliseconds <= kGoalStopMilliseconds ? 1.0 : 0.0;
  std::filesystem::remove("case.dat");
  std::filesystem::remove("own.dat");
}

void BM_RecordsRefusedByTheirBound(benchmark::State& state) {
  if (!Ready(state)) return;
  RunRefusedCase(state, [](int) { return kChain; });
}
BENCHMARK(BM_RecordsRefusedByTheirBound)->Iterations(1)->Unit(benchmark::kMillisecond);

// Comparisons of a megabyte's text: `count` of them.
std::string Comparisons(size_t count) {
  return "$" + velmora::test::RepeatedTerms("long==long", "&&", count);
}

void BM_RecordsRefusedByTheBudget(benchmark::State& state) {
  if (!Ready(state)) return;
  // About 200 MiB of work each, as the meter counts it.
  CVelmora& engine = *Setup().game.engine;
  engine.variables->SetString("long", std::string(1u << 20, 'a'));
  velmora::EvaluationWork work;
  {
    velmora::CCompute::WorkScope scope(*engine.variables, work);
    engine.variables->EvaluateText(Comparisons(16).substr(1));
  }
  engine.variables->Erase("long");
  const size_t count = static_cast<size_t>(200.0 * kMiB / (static_cast<double>(work.Used()) / 16.0));
  state.counters["record_work_MB"] =
      static_cast<double>(work.Used()) / 16.0 * static_cast<double>(count) / kMiB;
  RunRefusedCase(state, [count](int) { return Comparisons(count); });
}
BENCHMARK(BM_RecordsRefusedByTheBudget)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveThatLoadsItself(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string bytes = Setup().SaveFromElsewhere([](CVelmora& engine) {
    engine.variables->SetString("slot", "case.dat");
    engine.Jump("main.iet", "again");
    engine.SetState(CVelmora::RUNNING);
  });
  // The loads end, and the game goes on after the load block.
  RunLoadCase(state, bytes, [](CVelmora& engine) {
    return engine.variables->GetInt("after") == 1 && engine.GetStatus() == CVelmora::STOP;
  });
}
BENCHMARK(BM_SaveThatLoadsItself)->Iterations(1)->Unit(benchmark::kMillisecond);

// A save whose cursor queue holds `blocks`, run in the frame after the load; a bare one
// holds no layers or page text, which would take from its budget of pixels first.
std::string SaveQueuing(const std::vector<CScriptBlock>& blocks, bool bare = false) {
  return Setup().SaveFromElsewhere([&blocks, bare](CVelmora& engine) {
    if (bare) {
      engine.saveData->layerRecords.clear();
      engine.saveData->pageBlocks.clear();
    }
    for (const CScriptBlock& block : blocks) engine.caret.queue.push_back(block);
    engine.SetState(CVelmora::RUNNING);
  });
}

// Three queued lyc, each of a picture of 16384 x 16383 whose data is a run of zeros
// (a megabyte of file each), under ids of their own, in a bare save: the first fits the
// budget. Beside it, libpng's own decode of one of the files ("decode_base_ms").
void BM_QueuedPicturesOfAGigabyteEach(benchmark::State& state) {
  if (!Ready(state)) return;
  const velmora::test::Bytes png = velmora::test::ZeroRowsPng(16384, 16383);
  std::vector<CScriptBlock> blocks;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "big" + std::to_string(i);
    WriteFile(name + ".png", std::string(png.begin(), png.end()));
    blocks.push_back(CScriptBlock("lyc", 1, {{"id", name}, {"file", name + ".png"}}));
  }
  double decodeBase = 0;
  {
    velmora::test::Bytes pixels;
    const Clock::time_point start = Clock::now();
    velmora::bench::LibpngDecode(png, pixels);
    decodeBase = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  double shown = 0;
  RunLoadCase(state, SaveQueuing(blocks, true), [&shown](CVelmora& engine) {
    shown = static_cast<double>(velmora::test::ShownPictureBytes(engine));
    return true;
  });
  state.counters["shown_MB"] = shown / kMiB;
  state.counters["decode_base_ms"] = decodeBase;
  state.counters["x_decode"] = state.counters["ms"] / decodeBase;
  for (int i = 0; i < 3; ++i) std::filesystem::remove("big" + std::to_string(i) + ".png");
}
BENCHMARK(BM_QueuedPicturesOfAGigabyteEach)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty queued seplay, each under an id of its own, of one Ogg file of one link whose
// setup is at the bound: 63 books of 2^15 entries and the link's own share.
void BM_QueuedSoundsAtTheSetupBound(benchmark::State& state) {
  if (!Ready(state)) return;
  WriteFile("bound.ogg", velmora::test::VorbisWithBooks(63, 15));
  std::vector<CScriptBlock> blocks;
  for (int i = 0; i < 20; ++i)
    blocks.push_back(CScriptBlock("seplay", 1, {{"id", "s" + std::to_string(i)}, {"file", "bound.ogg"}}));
  size_t playing = 0;
  RunLoadCase(state, SaveQueuing(blocks), [&playing](CVelmora& engine) {
    playing = engine.seHandles.size();
    return true;
  });
  state.counters["sounds_playing"] = static_cast<double>(playing);
  std::filesystem::remove("bound.ogg");
}
BENCHMARK(BM_QueuedSoundsAtTheSetupBound)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_QueuedBehindTheGamesSave(benchmark::State& state) {
  if (!Ready(state)) return;
  LaterWorkBench& bench = Setup();
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.caret.SetStatus(CVelmora::RUNNING);
    engine.Call("main.iet", "own");
    velmora::CBlockQueue& queue = engine.callStack.back().queue;
    queue.push_back(CScriptBlock("var", 1, {{"name", "t"}, {"data", "1+"}}));
    for (int i = 0; i < 21; ++i) queue.push_back(CScriptBlock("var", 1, {{"name", "t"}, {"data", "$t+t"}}));
    for (int i = 0; i < 12; ++i)
      queue.push_back(CScriptBlock("var", 1, {{"name", "c"}, {"data", "$$t+'1'"}}));
  });
  WriteFile("case.dat", bytes);
  Cost foreign, own;
  double used = 0, ownUsed = 0;
  for (auto _ : state) {
    foreign = bench.Measure([&](bool measured) {
      bench.LoadWithFrame("case.dat");
      if (measured) used = BudgetUsedMilliseconds(*bench.game.engine);
    });
    own = bench.Measure([&](bool measured) {
      bench.LoadWithFrame("own.dat");
      if (measured) ownUsed = BudgetUsedMilliseconds(*bench.game.engine);
    });
  }
  Report(state, foreign, static_cast<double>(bytes.size()));
  state.counters["budget_used_ms"] = used;
  state.counters["own_ms"] = own.milliseconds;
  state.counters["own_peak_MB"] = own.peakBytes / kMiB;
  state.counters["own_stop_ms"] = own.stopMilliseconds;
  state.counters["own_budget_used_ms"] = ownUsed;
  state.counters["own_within_goal"] =
      own.milliseconds <= kGoalSeconds * 1000.0 && own.stopMilliseconds <= kGoalStopMilliseconds ? 1.0 : 0.0;
  std::filesystem::remove("case.dat");
  std::filesystem::remove("own.dat");
}
BENCHMARK(BM_QueuedBehindTheGamesSave)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VariablesPastTheGamesRoom(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string bytes = Setup().SaveFromElsewhere([](CVelmora& engine) {
    velmora::CVelmoraVariables& variables = *engine.variables;
    for (size_t i = 0; variables.LoadedSize().count < velmora::CVariables::kMostVariables; ++i)
      variables.SetInt("filled" + std::to_string(i), 1);
  });
  // Refused: the game holds what it held, and stores what it sets afterwards.
  RunLoadCase(state, bytes, [](CVelmora& engine) {
    engine.ProcessTag(CScriptBlock("var", 1, {{"name", "g.ending_seen"}, {"data", "1"}}), false);
    const bool stored = engine.variables->GetInt("g.ending_seen") == 1;
    engine.variables->Erase("g.ending_seen");
    return !engine.variables->Find("filled0") && stored;
  });
}
BENCHMARK(BM_VariablesPastTheGamesRoom)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
