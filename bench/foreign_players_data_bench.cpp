// Saves from elsewhere whose queued blocks would write the backlog's state into the
// player's data (the game-wide "g." and the "s." settings): a page's annotation and the
// page count, the page shown (none: -1) into a volume, and an annotation at the text
// limit copied into six game-wide names. The store refuses them all.
//
// Each case times the load tag and the frame that runs the queued blocks, beside the
// load of the game's normal save (save_load_bench.h); its goal allows three texts at the
// limit beside the file. "players_data_kept" is 1 when the load changed none of the
// player's data.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/save_load_bench.h"
#include "classes/script/cvariables.h"
#include "engine/cvelmora.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVariables;
using velmora::CVelmora;
using velmora::bench::BombBench;
using velmora::bench::LoadCost;
using velmora::bench::Setup;

// A save of the game with a backlog page of `annotation`, its cursor running `queued`.
std::string BacklogSave(CVelmora& engine, const std::string& annotation,
                        const std::vector<CScriptBlock>& queued) {
  engine.backlog->Record(*engine.stage->currentMessageLayer, {}, {CScriptBlock("print", "data", "a", 1)},
                         false, annotation);
  const CVelmora::STATUS status = engine.GetStatus();
  engine.caret.SetStatus(CVelmora::RUNNING);
  for (const CScriptBlock& block : queued) engine.caret.queue.push_back(block);
  std::string bytes = velmora::test::MakeSave(engine);
  engine.caret.queue.clear();
  engine.caret.SetStatus(status);
  engine.backlog->Clear();
  return bytes;
}

void RunPlayersDataCase(benchmark::State& state, const std::string& annotation,
                        const std::vector<CScriptBlock>& queued, const std::vector<std::string>& names) {
  BombBench& bench = Setup();
  if (!bench.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  CVelmora& engine = *bench.game.engine;
  std::map<std::string, std::string> held;
  for (const std::string& name : names)
    held[name] = engine.variables->Find(name) ? engine.variables->GetString(name) : "<none>";
  const std::string bytes = BacklogSave(engine, annotation, queued);
  velmora::bench::WriteFile("p.dat", bytes);
  LoadCost cost;
  bool kept = true;
  for (auto _ : state) {
    cost = bench.Load("p.dat", true, [&](CVelmora& loaded) {
      for (const auto& [name, value] : held)
        kept = kept && value == (loaded.variables->Find(name) ? loaded.variables->GetString(name) : "<none>");
    });
  }
  velmora::bench::Report(state, cost, static_cast<double>(bytes.size()));
  const double goalPeak =
      state.counters["goal_peak_MB"] + 3.0 * CVariables::kMaxTextSize / velmora::bench::kMiB;
  state.counters["goal_peak_MB"] = goalPeak;
  state.counters["within_goal"] =
      cost.milliseconds <= velmora::bench::kGoalSeconds * 1000.0 && state.counters["peak_MB"] <= goalPeak
          ? 1.0
          : 0.0;
  state.counters["players_data_kept"] = kept ? 1.0 : 0.0;
}

// GCC 12 at -O2 sees the parameters' one-pair initializer list copy from before its std::string
// (offset -48 of an 80-byte temporary): a false positive of the inlined copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
void BM_ForeignBacklogIntoPlayersData(benchmark::State& state) {
  RunPlayersDataCase(state, "the save's text",
                     {CScriptBlock("backloglayer", 1, {{"page", "0"}, {"get_page_annotation", "g.route"}}),
                      CScriptBlock("backloglayer", 1, {{"get_page_size", "s.bgmvol"}})},
                     {"g.route", "s.bgmvol"});
}
#pragma GCC diagnostic pop
BENCHMARK(BM_ForeignBacklogIntoPlayersData)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ForeignPageShownIntoAVolume(benchmark::State& state) {
  RunPlayersDataCase(state, "", {CScriptBlock("backloglayer", 1, {{"get_displayed_page_min", "s.sevol"}})},
                     {"s.sevol"});
}
BENCHMARK(BM_ForeignPageShownIntoAVolume)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ForeignLongAnnotationIntoSixGameWideNames(benchmark::State& state) {
  std::vector<CScriptBlock> queued;
  std::vector<std::string> names;
  for (int copy = 0; copy < 6; ++copy) {
    names.push_back("g.copy" + std::to_string(copy));
    queued.push_back(CScriptBlock("backloglayer", 1, {{"page", "0"}, {"get_page_annotation", names.back()}}));
  }
  RunPlayersDataCase(state, std::string(CVariables::kMaxTextSize, 'a'), queued, names);
}
BENCHMARK(BM_ForeignLongAnnotationIntoSixGameWideNames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
