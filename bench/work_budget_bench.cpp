// The budget of a save from elsewhere (CForeignLoadWork: two seconds of the game
// thread's processor time) spent whole on one kind of counted work: the same block, as
// one load's, run again and again until the budget refuses it; and loads in a row, a
// save that loads itself until the row is refused.
//
// Each kind reports the time the whole budget took ("ms", and "cpu_ms" of the game
// thread's processor time, which the budget counts), the most bytes held at once
// beyond what the game held before ("peak_MB", the program's counting operator new),
// the blocks run, the time charged ("charged_ms"), the work its blocks counted by weight
// beside it ("weighed_MB", evaluationwork.h) and how much of that work a nanosecond did
// ("units_per_ns": the rate that the budget's prediction must not be below,
// CForeignLoadWork::kWorkPerNanosecond), and the time from a stop request (SIGTERM, 20 ms
// into the kind) to the end of the block that heard it ("stop_ms"; 0 when the kind ended
// before). The baseline ("base_ns", "x_base") is a memcpy of as many bytes as the work
// weighed, measured in the same run: a unit of work is meant to cost about what copying
// a byte of a text does. The goal of each kind: within 2 s and one block's overrun, at
// a peak of at most the normal load's plus 8 times the file's size plus three texts at
// the variables' limit, heard within 0.1 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/baseline.h"
#include "bench/bench_game.h"
#include "bench/delayed_stop.h"
#include "bench/save_load_bench.h"
#include "engine/backlog/cbacklog.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/foreign/foreignloads.h"
#include "platform/clock/cpu_clock.h"
#include "platform/window/window_system.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

using velmora::bench::kGoalBytesPerFileByte;
using velmora::bench::kGoalSeconds;
using velmora::bench::kMiB;
constexpr double kGoalStopMilliseconds = 100.0;
// What the block that passes the budget may run on before it stops.
constexpr double kGoalOverrunMilliseconds = 50.0;
constexpr double kTextsAtTheLimit = 3.0 * velmora::CVariables::kMaxTextSize;

// The game waits; from "again" on it loads the slot that a variable names.
const char kScript[] =
    "*wait\n[stop]\n[jump label=wait]\n*again\n[load file=\"$slot\"]\n[var name=after data=1]\n[jump "
    "label=wait]\n";

// The game thread's processor time, in ms: what the budget counts.
double ThreadMilliseconds() {
  return static_cast<double>(velmora::platform::ThreadCpuNanoseconds()) / 1e6;
}

struct Cost {
  double milliseconds = 0;
  double cpuMilliseconds = 0;
  double peakBytes = 0;
  double stopMilliseconds = 0;
  uint64_t blocks = 0;
  // The nanoseconds charged, and the work counted by weight beside them.
  uint64_t used = 0;
  uint64_t weighed = 0;
};

struct BudgetBench {
  BudgetBench() : game(kScript) {
    if (!game.ok) return;
    CVelmora& engine = *game.engine;
    for (int i = 0; i < 20; ++i) {
      const std::string id = "layer." + std::to_string(i);
      engine.ProcessTag(
          CScriptBlock("lyc", 1, {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "FF8040"}}),
          false);
    }
    for (int i = 0; i < 100; ++i)
      engine.ProcessTag(CScriptBlock("var", 1, {{"name", "v" + std::to_string(i)}, {"data", "value"}}),
                        false);
    normal = velmora::test::MakeSave(engine);
    velmora::bench::WriteFile("normal.dat", normal);
    ok = velmora::bench::HearStopRequests();
  }

  // The load of `file` and, unless `alone`, the frame after it, measured from the load
  // tag.
  Cost Load(const std::string& file, bool alone = false) {
    CVelmora& engine = *game.engine;
    engine.foreignLoads.EndLoadsInARow();
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadMilliseconds();
    engine.ProcessTag(CScriptBlock("load", 1, {{"file", file}}), false);
    if (!alone) {
      engine.Update(now += 1000);
      engine.Draw();
    }
    Cost cost;
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.cpuMilliseconds = ThreadMilliseconds() - cpuStart;
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    return cost;
  }
  void GoBack() {
    Load("normal.dat");
    game.engine->foreignLoads.EndLoadsInARow();
  }

  const Cost& Baseline() {
    if (!baselineMeasured) {
      Load("normal.dat");
      baseline = Load("normal.dat");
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

BudgetBench& Setup() {
  static BudgetBench bench;
  return bench;
}

// Nanoseconds of a memcpy of `bytes` bytes, measured 16 MiB at a time.
double CopyNanoseconds(uint64_t bytes) {
  static const double perPiece = [] {
    std::vector<char> from(16u << 20, 'x'), to(16u << 20);
    return velmora::bench::NanosecondsPerCall([&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }();
  return perPiece * static_cast<double>(bytes) / (16.0 * kMiB);
}

void Report(benchmark::State& state, const Cost& cost, double fileBytes) {
  const Cost& base = Setup().Baseline();
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * fileBytes + kTextsAtTheLimit;
  state.counters["ms"] = cost.milliseconds;
  state.counters["cpu_ms"] = cost.cpuMilliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["stop_ms"] = cost.stopMilliseconds;
  state.counters["blocks"] = static_cast<double>(cost.blocks);
  state.counters["charged_ms"] = static_cast<double>(cost.used) / 1e6;
  state.counters["weighed_MB"] = static_cast<double>(cost.weighed) / kMiB;
  state.counters["units_per_ns"] =
      cost.used ? static_cast<double>(cost.weighed) / static_cast<double>(cost.used) : 0;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  velmora::bench::ReportBeside(state, cost.milliseconds * 1e6, CopyNanoseconds(cost.weighed));
  state.counters["within_goal"] = cost.cpuMilliseconds <= kGoalSeconds * 1000.0 + kGoalOverrunMilliseconds &&
                                          cost.peakBytes <= goalPeak &&
                                          cost.stopMilliseconds <= kGoalStopMilliseconds
                                      ? 1.0
                                      : 0.0;
}

// What a kind needs in the game before its blocks run, and takes away after.
struct Kind {
  using Variables = std::vector<std::pair<std::string, std::string>>;
  using Change = std::function<void(CVelmora&)>;
  Kind(Variables variables, CScriptBlock block, Change prepare = nullptr, Change clear = nullptr)
      : variables(std::move(variables)),
        block(std::move(block)),
        prepare(std::move(prepare)),
        clear(std::move(clear)) {}

  Variables variables;
  CScriptBlock block;
  Change prepare;
  Change clear;
};

// Runs the kind's block as the blocks of one load from elsewhere until its budget is
// spent, or until a stop request is heard.
Cost SpendBudget(CVelmora& engine, const CScriptBlock& block) {
  Cost cost;
  const uint32_t load =
      engine.foreignLoads.Begin("budget.dat", engine.foreignLoadBudget, engine.TakenInputs());
  engine.foreignLoads.EndLoadsInARow();
  const velmora::CForeignLoadWork& budget = engine.foreignLoads.Find(load);
  while (!budget.Spent() && !velmora::platform::IsCloseRequestPending()) {
    CScriptBlock run = block;
    run.foreignLoad = load;
    engine.ProcessTag(std::move(run), false);
    ++cost.blocks;
  }
  cost.used = budget.Used();
  cost.weighed = budget.Weighed();
  return cost;
}

void RunKind(benchmark::State& state, const Kind& kind) {
  BudgetBench& bench = Setup();
  if (!bench.ok) return state.SkipWithError("the game did not start");
  bench.Baseline();
  CVelmora& engine = *bench.game.engine;
  for (const auto& [name, value] : kind.variables) engine.variables->SetString(name, value);
  if (kind.prepare) kind.prepare(engine);
  Cost cost;
  for (auto _ : state) {
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadMilliseconds();
    cost = SpendBudget(engine, kind.block);
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.cpuMilliseconds = ThreadMilliseconds() - cpuStart;
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    velmora::bench::DelayedStop stop(std::chrono::milliseconds(20));
    SpendBudget(engine, kind.block);
    cost.stopMilliseconds = stop.MillisecondsBefore(Clock::now());
    velmora::bench::DiscardStopRequest();
  }
  if (kind.clear) kind.clear(engine);
  for (const auto& [name, value] : kind.variables) engine.variables->Erase(name);
  engine.variables->Erase("r");
  Report(state, cost, 0);
}

CScriptBlock Var(CScriptBlock::Params params) {
  params.emplace("name", "r");
  return CScriptBlock("var", 1, std::move(params));
}

std::string Text16MiB(char c) {
  return std::string(velmora::CVariables::kMaxTextSize, c);
}

// ---------------------------------------------------------------------------------------
// The evaluator's kinds.

void BM_SpendBudgetOn(benchmark::State& state, Kind kind) {
  RunKind(state, kind);
}

BENCHMARK_CAPTURE(BM_SpendBudgetOn, blocks, Kind{{}, Var({{"data", "1"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, blocks_of_a_layer,
                  Kind{{}, CScriptBlock("lyprop", 1, {{"id", "layer.0"}, {"left", "1"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, compile,
                  Kind{{{"e", velmora::test::RepeatedTerms("1", "+", 1u << 20)}}, Var({{"data", "$$e"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, compile_of_a_long_literal,
                  Kind{{{"e", "'" + std::string(15u << 20, 'a') + "'==''"}}, Var({{"data", "$$e"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, compile_of_a_long_name,
                  Kind{{{"e", "1+" + std::string(15u << 20, 'a')}},
                       Var({{"data", "$$e"}}),
                       nullptr,
                       [](CVelmora& engine) { engine.variables->Erase(std::string(15u << 20, 'a')); }})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, evaluation_of_a_kept_program,
                  Kind{{}, Var({{"data", "$" + velmora::test::RepeatedTerms("1", "+", 2048)}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, evaluation_of_names,
                  Kind{{{"a", "1"}}, Var({{"data", "$" + velmora::test::RepeatedTerms("a", "+", 2048)}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, computed_names,
                  Kind{{{"a.1", "1"}},
                       Var({{"data", "$" + velmora::test::RepeatedTerms("a.(1)", "+", 800)}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// A computed name whose part fails: the text before it is read again by scanning.
BENCHMARK_CAPTURE(BM_SpendBudgetOn, scanning,
                  Kind{{{"a", "1"}},
                       Var({{"data", "$" + velmora::test::RepeatedTerms("a", "+", 2000) + "+n(1/0)"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, scanning_a_long_name,
                  Kind{{}, Var({{"data", "$" + std::string(4000, 'a') + "(1/0)"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, joins, Kind{{{"h", std::string(8u << 20, 'h')}}, Var({{"data", "$h+h"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, comparisons, Kind{{{"t", Text16MiB('t')}}, Var({{"data", "$t==t"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, numbers, Kind{{{"d", Text16MiB('7')}}, Var({{"data", "$(d+'')*1"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, chain_rounds,
                  Kind{{{"v", "v+'"}, {"w", std::string(1024, 'a') + "'+w"}},
                       Var({{"data", std::string(20000, '$') + "v+'a'+w"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// The loops of var operations.

BENCHMARK_CAPTURE(BM_SpendBudgetOn, implode,
                  Kind{{{"a.size", "2147483647"}},
                       Var({{"system", "implode"}, {"source", "a"}, {"delimiter", ""}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, explode,
                  Kind{{{"s", velmora::test::RepeatedTerms("x", ",", 200000)}},
                       Var({{"system", "explode"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, explode_past_the_store,
                  Kind{{{"s", Text16MiB(',')}}, Var({{"system", "explode"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, find_long_pattern,
                  Kind{{{"s", Text16MiB('a')}, {"p", std::string(8u << 20, 'a') + "b"}},
                       Var({{"system", "find"}, {"source", "$s"}, {"string", "$p"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, find_short_pattern,
                  Kind{{{"s", Text16MiB('a')}, {"p", std::string(255, 'a') + "b"}},
                       Var({{"system", "find"}, {"source", "$s"}, {"string", "$p"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, substr,
    Kind{{{"s", Text16MiB('s')}},
         Var({{"system", "substr"}, {"source", "$s"}, {"position", "0"}, {"length", "16777216"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, to_utf8_of_bad_bytes,
                  Kind{{{"s", Text16MiB('\xFF')}}, Var({{"system", "to_utf8"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, to_utf8,
                  Kind{{{"s", Text16MiB('\x82')}}, Var({{"system", "to_utf8"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, to_sjis_of_bad_bytes,
                  Kind{{{"s", Text16MiB('\xFF')}}, Var({{"system", "to_sjis"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, to_sjis,
                  Kind{{{"s", velmora::test::RepeatedTerms("\xE3\x81\x82", "", 5u << 20)}},
                       Var({{"system", "to_sjis"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_to_jis,
    Kind{{{"s", Text16MiB('\x82')}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "sjis"}, {"to", "jis"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_bad_bytes_to_jis,
    Kind{{{"s", Text16MiB('\xFF')}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "sjis"}, {"to", "jis"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_bad_bytes_to_euc,
    Kind{{{"s", Text16MiB('\xFF')}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "sjis"}, {"to", "euc"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_from_euc,
    Kind{{{"s", velmora::test::RepeatedTerms("\xA4\xA2", "", 8u << 20)}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "euc"}, {"to", "utf8"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_from_jis,
    Kind{{{"s", "\x1B$B" + velmora::test::RepeatedTerms("$\"", "", (8u << 20) - 4) + "\x1B(B"}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "jis"}, {"to", "sjis"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_SpendBudgetOn, convert_to_euc,
    Kind{{{"s", Text16MiB('\x82')}},
         Var({{"system", "convert_encoding"}, {"source", "$s"}, {"from", "sjis"}, {"to", "euc"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, character_references,
                  Kind{{{"s", velmora::test::RepeatedTerms("&#1;", "", 4u << 20)}},
                       Var({{"system", "character_reference_to_utf8"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, url_encode,
                  Kind{{{"s", Text16MiB('\xFF')}}, Var({{"system", "url_encode"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, url_decode,
                  Kind{{{"s", velmora::test::RepeatedTerms("%41", "", 5u << 20)}},
                       Var({{"system", "url_decode"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, base64_encode,
                  Kind{{{"s", Text16MiB('\xFF')}}, Var({{"system", "base64_encode"}, {"source", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, hmac_sha1_base64,
                  Kind{{{"s", Text16MiB('m')}},
                       Var({{"system", "hmac_sha1_base64"}, {"key", "k"}, {"message", "$s"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, file_crc,
                  Kind{{},
                       Var({{"system", "file_crc"}, {"file", "data.bin"}}),
                       [](CVelmora&) { velmora::bench::WriteFile("data.bin", std::string(64u << 20, 'd')); },
                       [](CVelmora&) { std::filesystem::remove("data.bin"); }})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every variable of a full store walked for the prefix of none.
void FillStore(CVelmora& engine) {
  for (size_t i = engine.variables->GetTable().size(); i < velmora::CVariables::kMostVariables - 16; ++i)
    engine.variables->SetInt("f." + std::to_string(i), 1);
}
void EmptyStore(CVelmora& engine) {
  engine.variables->Erase("f");
}
BENCHMARK_CAPTURE(BM_SpendBudgetOn, delete_by_prefix,
                  Kind{{}, Var({{"system", "delete"}, {"name", "nothing."}}), FillStore, EmptyStore})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// The listings and the queries.

// A page and a backlog page of 2,000 blocks each.
void FillPages(CVelmora& engine) {
  std::vector<CScriptBlock> page;
  for (int i = 0; i < 2000; ++i) page.push_back(CScriptBlock("print", 1, {{"data", "\x82\xa0\x82\xa2"}}));
  engine.saveData->pageBlocks["listed"] = page;
  engine.backlog->Record(*engine.stage->currentMessageLayer, {}, page, false, "");
}
void EmptyPages(CVelmora& engine) {
  engine.saveData->pageBlocks.erase("listed");
  engine.variables->Erase("r");
}
BENCHMARK_CAPTURE(BM_SpendBudgetOn, get_message_tags,
                  Kind{{}, Var({{"system", "get_message_tags"}, {"id", "listed"}}), FillPages, EmptyPages})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, get_backlog_tags,
                  Kind{{}, Var({{"system", "get_backlog_tags"}, {"page", "0"}}), FillPages, EmptyPages})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void AddLayers(CVelmora& engine) {
  for (int i = 0; i < 1000; ++i)
    engine.ProcessTag(
        CScriptBlock(
            "lyc", 1,
            {{"id", "many." + std::to_string(i)}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        false);
}
void RemoveLayers(CVelmora& engine) {
  engine.ProcessTag(CScriptBlock("lydel", 1, {{"id", "many"}}), false);
  engine.variables->Erase("r");
}
BENCHMARK_CAPTURE(BM_SpendBudgetOn, get_layer_info,
                  Kind{{}, Var({{"system", "get_layer_info"}}), AddLayers, RemoveLayers})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, get_sound_info, Kind{{}, Var({{"system", "get_sound_info"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, get_font, Kind{{}, Var({{"system", "get_font"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, date, Kind{{}, Var({{"system", "date"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpendBudgetOn, file_exist,
                  Kind{{}, Var({{"system", "file_exist"}, {"file", "normal.dat"}})})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// Loads in a row: a save from elsewhere whose cursor stands on the game's load of the
// slot a variable names, which names the save itself, with `variables` of its own.
// Writes the game's state after `change` as the save from elsewhere `file`, and the
// game goes back to its normal save; the file's bytes.
std::string WriteSaveFromElsewhere(const std::string& file, const std::function<void(CVelmora&)>& change) {
  BudgetBench& bench = Setup();
  change(*bench.game.engine);
  const std::string bytes = velmora::test::MakeSave(*bench.game.engine);
  velmora::bench::WriteFile(file, bytes);
  bench.GoBack();
  return bytes;
}

// Loads `file` with the frame after it, measured, and again with a stop asked 20 ms into
// it; `wentOn` tells whether the game went on as it should after the measured load.
Cost MeasureLoad(const std::string& file, const std::function<bool(CVelmora&)>& wentOn, bool& ok) {
  BudgetBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  Cost cost = bench.Load(file);
  const velmora::CForeignLoadWork* row = engine.foreignLoads.LoadsInARow(engine.TakenInputs());
  cost.used = row ? row->Used() : 0;
  cost.weighed = row ? row->Weighed() : 0;
  ok = wentOn(engine);
  bench.GoBack();
  velmora::bench::DelayedStop stop(std::chrono::milliseconds(20));
  bench.Load(file);
  cost.stopMilliseconds = stop.MillisecondsBefore(Clock::now());
  velmora::bench::DiscardStopRequest();
  bench.GoBack();
  return cost;
}

void BM_LoadsInARow(benchmark::State& state, const std::function<void(CVelmora&)>& change) {
  BudgetBench& bench = Setup();
  if (!bench.ok) return state.SkipWithError("the game did not start");
  bench.Baseline();
  const std::string file = WriteSaveFromElsewhere("row.dat", [&change](CVelmora& engine) {
    change(engine);
    engine.variables->SetString("slot", "row.dat");
    engine.Jump("main.iet", "again");
    engine.SetState(CVelmora::RUNNING);
  });
  // One load alone, of the same variables and records, and what it is charged.
  const std::string alone = WriteSaveFromElsewhere("once.dat", change);
  const double once = bench.Load("once.dat", true).milliseconds;
  const uint64_t predicted =
      velmora::CForeignLoads::LoadCostOf(reinterpret_cast<const uint8_t*>(alone.data()), alone.size());
  bench.GoBack();
  Cost cost;
  bool wentOn = true;
  for (auto _ : state)
    cost = MeasureLoad(
        "row.dat", [](CVelmora& engine) { return engine.variables->GetInt("after") == 1; }, wentOn);
  if (!wentOn) state.SkipWithError("the game did not go on after its load");
  Report(state, cost, static_cast<double>(file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / kMiB;
  state.counters["one_load_ms"] = once;
  // What the prediction takes one load's reading to cost at least, and the work of it
  // that a nanosecond did.
  state.counters["one_load_predicted_ms"] =
      static_cast<double>(predicted / velmora::CForeignLoadWork::kWorkPerNanosecond) / 1e6;
  state.counters["one_load_units_per_ns"] = static_cast<double>(predicted) / (once * 1e6);
  std::filesystem::remove("row.dat");
  std::filesystem::remove("once.dat");
}

// `count` variables of `bytes` bytes each.
std::function<void(CVelmora&)> Variables(size_t count, size_t bytes) {
  return [count, bytes](CVelmora& engine) {
    for (size_t i = 0; i < count; ++i)
      engine.variables->SetString("w" + std::to_string(i), std::string(bytes, 'w'));
  };
}
BENCHMARK_CAPTURE(BM_LoadsInARow, small_variables, Variables(250000, 1))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadsInARow, texts_at_the_limit, Variables(3, velmora::CVariables::kMaxTextSize))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_LoadsInARow, layer_records,
    [](CVelmora& engine) {
      std::vector<CScriptBlock>& records = engine.saveData->layerRecords["layer.0"];
      for (int i = 0; i < 100000; ++i)
        records.push_back(CScriptBlock("lyprop", 1, {{"id", "layer.0"}, {"left", std::to_string(i % 100)}}));
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadsInARow, a_plain_layer_of_256MiB,
                  [](CVelmora& engine) {
                    engine.saveData->layerRecords["plain"] = {CScriptBlock(
                        "lyc", 1,
                        {{"id", "plain"}, {"width", "8192"}, {"height", "8192"}, {"color", "FF8040"}})};
                  })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Queued inert var blocks of a save from elsewhere that double "1+1" into a sum of 2^21
// words, and eight that compile it.
void BM_LoadOfQueuedCompilesOfADoubledSum(benchmark::State& state) {
  BudgetBench& bench = Setup();
  if (!bench.ok) return state.SkipWithError("the game did not start");
  bench.Baseline();
  const std::string file = WriteSaveFromElsewhere("compiles.dat", [](CVelmora& engine) {
    engine.variables->SetString("e", "1+1");
    for (int i = 0; i < 19; ++i) engine.caret.queue.push_back(Var({{"name", "e"}, {"data", "$e+'+'+e"}}));
    for (int i = 0; i < 8; ++i) engine.caret.queue.push_back(Var({{"name", "v"}, {"data", "$$e"}}));
    engine.SetState(CVelmora::RUNNING);
  });
  Cost cost;
  bool ran = true;
  for (auto _ : state)
    cost = MeasureLoad(
        "compiles.dat",
        [](CVelmora& engine) {
          return engine.caret.queue.empty() && engine.variables->GetString("e").size() == (2u << 20) - 1 &&
                 !engine.variables->Find("v");
        },
        ran);
  if (!ran) state.SkipWithError("the queue did not run as it should");
  Report(state, cost, static_cast<double>(file.size()));
  std::filesystem::remove("compiles.dat");
}
BENCHMARK(BM_LoadOfQueuedCompilesOfADoubledSum)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
