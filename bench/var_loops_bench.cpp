// What the loops of var operations, the store's bounds and the player's data cost when
// a save from elsewhere asks for the worst of them.
//
// Loads, each beside the load of the game's normal save (save_load_bench.h), with the
// frame after them that runs what the save queued:
// - an implode over a saved size of 2,147,483,647 with an empty delimiter, and with the
//   default one;
// - an explode of 16 MiB of commas, which the save makes by doubling a text, into a
//   variable of its own and into a game-wide one, beside the doubling alone;
// - a delete of every variable;
// - variables of game-wide and system names in the save's variables;
// - a save of more variables than a store holds, and one of nearly as many, which loads.
// The goal of each: within 2 s, at a peak of at most the baseline's plus 8 times the
// file's size plus three texts at the variables' limit.
//
// The start of a game whose saveg.dat holds 2 million variables (38.7 MB, what an
// explode into a game-wide array used to leave), beside reading the normal saveg.dat.
//
// The loops themselves, each run on its own to its end or its bound ("ms"), and the time
// each takes to give up once a stop is asked for 20 ms into it ("stop_ms"; the goal:
// within 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/save_load_bench.h"
#include "classes/script/evaluationwork.h"
#include "classes/serialize/cserializer.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using velmora::bench::kGoalBytesPerFileByte;
using velmora::bench::kGoalSeconds;
using velmora::bench::kMiB;
using velmora::bench::LoadCost;
using velmora::bench::Setup;

constexpr double kTextsAtTheLimit = 3.0 * velmora::CVariables::kMaxTextSize;

CScriptBlock Var(CScriptBlock::Params params) {
  CScriptBlock block("var", 1);
  block.params = std::move(params);
  return block;
}

// The game's state with `variables` set and `queued` on the cursor, as a save from
// elsewhere; `write`, when given, writes the archive. The game is given back its state.
template <typename Write>
std::string SaveFromElsewhere(const std::vector<std::pair<std::string, std::string>>& variables,
                              const std::vector<CScriptBlock>& queued, Write write) {
  CVelmora& engine = *Setup().game.engine;
  for (const auto& [name, value] : variables) engine.variables->SetString(name, value);
  for (const CScriptBlock& block : queued) engine.caret.queue.push_back(block);
  const CVelmora::STATUS status = engine.caret.GetStatus();
  engine.caret.SetStatus(CVelmora::RUNNING);
  velmora::CSerializer state;
  engine.saveData->WriteState(state, true);
  write(state);
  const velmora::CBinaryStream::CMemoryInfo* data = state.GetData();
  const std::string bytes =
      velmora::test::SlotSaveFile(std::string(reinterpret_cast<const char*>(data->data), data->size));
  engine.caret.SetStatus(status);
  engine.caret.queue.clear();
  for (const auto& [name, value] : variables) engine.variables->Erase(name);
  return bytes;
}

std::string SaveFromElsewhere(const std::vector<std::pair<std::string, std::string>>& variables,
                              const std::vector<CScriptBlock>& queued) {
  return SaveFromElsewhere(variables, queued, [](velmora::CSerializer&) {});
}

// Loads the save with the frame after it once per iteration; `check` then tells whether
// the game went on as it should.
template <typename Check>
void RunLoad(benchmark::State& state, const std::string& bytes, Check check) {
  if (!Setup().ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  velmora::bench::WriteFile("loops.dat", bytes);
  LoadCost cost;
  bool wentOn = true;
  for (auto _ : state)
    cost = Setup().Load("loops.dat", true, [&wentOn, &check](CVelmora& loaded) { wentOn = check(loaded); });
  if (!wentOn) state.SkipWithError("the game did not go on as it should");
  const double fileBytes = static_cast<double>(bytes.size());
  velmora::bench::Report(state, cost, fileBytes);
  const double goalPeak = Setup().Baseline().peakBytes + kGoalBytesPerFileByte * fileBytes + kTextsAtTheLimit;
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
  std::filesystem::remove("loops.dat");
}

bool Absent(CVelmora& engine, const std::string& name) {
  return engine.variables->Find(name) == nullptr;
}

void BM_LoadNormalSaveOfTheGame(benchmark::State& state) {
  RunLoad(state, Setup().normal, [](CVelmora&) { return true; });
}
BENCHMARK(BM_LoadNormalSaveOfTheGame)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadImplodeOfTheLargestSavedSize(benchmark::State& state, const char* delimiter) {
  CScriptBlock implode = Var({{"name", "r"}, {"system", "implode"}, {"source", "a"}});
  if (delimiter) implode.params["delimiter"] = delimiter;
  RunLoad(state, SaveFromElsewhere({{"a.size", "2147483647"}}, {implode}),
          [](CVelmora& loaded) { return loaded.caret.queue.empty() && Absent(loaded, "r"); });
}
BENCHMARK_CAPTURE(BM_LoadImplodeOfTheLargestSavedSize, empty_delimiter, "")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadImplodeOfTheLargestSavedSize, default_delimiter, nullptr)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A comma doubled 24 times, then exploded; without `into`, only doubled, for what the
// text alone costs.
void BM_LoadExplodeOf16MiBOfCommas(benchmark::State& state, const char* into) {
  std::vector<CScriptBlock> queued;
  for (int i = 0; i < 24; ++i) queued.push_back(Var({{"name", "c"}, {"data", "$c+c"}}));
  if (into) queued.push_back(Var({{"name", into}, {"system", "explode"}, {"source", "$c"}}));
  const std::string size = std::string(into ? into : "e") + ".size";
  RunLoad(state, SaveFromElsewhere({{"c", ","}}, queued), [&size](CVelmora& loaded) {
    return loaded.caret.queue.empty() && loaded.variables->GetString("c").size() == 16u << 20 &&
           Absent(loaded, size);
  });
}
BENCHMARK_CAPTURE(BM_LoadExplodeOf16MiBOfCommas, the_text_alone, nullptr)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadExplodeOf16MiBOfCommas, own_name, "e")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadExplodeOf16MiBOfCommas, game_wide_name, "g.e")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LoadDeleteOfEveryVariable(benchmark::State& state) {
  Setup().game.engine->variables->SetString("g.ending", "seen");
  RunLoad(state, SaveFromElsewhere({}, {Var({{"system", "delete"}})}), [](CVelmora& loaded) {
    return loaded.caret.queue.empty() && loaded.variables->GetString("g.ending") == "seen" &&
           !Absent(loaded, "v0");
  });
}
BENCHMARK(BM_LoadDeleteOfEveryVariable)->Iterations(1)->Unit(benchmark::kMillisecond);

// A variables field written as a forger writes it.
class VariablesImage : public velmora::ISerializable {
 public:
  explicit VariablesImage(std::map<std::string, std::string> image) : image_(std::move(image)) {}
  void Save(velmora::CSerializer& into) const override {
    into.Write(std::set<char>{'\''}, 1);
    into.Write(image_, 2);
  }
  void Load(velmora::CSerializer&) override {}

 private:
  std::map<std::string, std::string> image_;
};

std::string SaveOfVariables(std::map<std::string, std::string> image) {
  return SaveFromElsewhere({}, {}, [&image](velmora::CSerializer& state) {
    state.Write(VariablesImage(std::move(image)), velmora::kVariablesField);
  });
}

void BM_LoadGameWideNamesInTheSavesVariables(benchmark::State& state) {
  std::map<std::string, std::string> image;
  for (int i = 0; i < 1000; ++i) {
    image["g.v" + std::to_string(i)] = "forged";
    image["s.v" + std::to_string(i)] = "forged";
  }
  RunLoad(state, SaveOfVariables(image), [](CVelmora& loaded) { return Absent(loaded, "g.v0"); });
}
BENCHMARK(BM_LoadGameWideNamesInTheSavesVariables)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadMoreVariablesThanAStoreHolds(benchmark::State& state) {
  std::map<std::string, std::string> image;
  for (size_t i = 0; i <= velmora::CVariables::kMostVariables; ++i) image["v" + std::to_string(i)] = "";
  RunLoad(state, SaveOfVariables(std::move(image)), [](CVelmora& loaded) {
    return Absent(loaded, "v" + std::to_string(velmora::CVariables::kMostVariables));
  });
}
BENCHMARK(BM_LoadMoreVariablesThanAStoreHolds)->Iterations(1)->Unit(benchmark::kMillisecond);

// Nearly as many as a store holds, with room for the game's own: the save loads.
void BM_LoadNearlyAsManyVariablesAsAStoreHolds(benchmark::State& state) {
  const size_t count = velmora::CVariables::kMostVariables - 1000;
  std::map<std::string, std::string> image;
  for (size_t i = 0; i < count; ++i) image["v" + std::to_string(i)] = "";
  RunLoad(state, SaveOfVariables(std::move(image)),
          [count](CVelmora& loaded) { return !Absent(loaded, "v" + std::to_string(count - 1)); });
}
BENCHMARK(BM_LoadNearlyAsManyVariablesAsAStoreHolds)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// A saveg.dat of `variables` game-wide variables "g.e.N", written byte by byte: a store
// could not hold them to write them.
std::string GameDataOf(uint32_t variables) {
  std::string archive;
  auto put32 = [&archive](uint32_t value) { archive.append(reinterpret_cast<const char*>(&value), 4); };
  put32(1);   // one field in the table
  put32(2);   // the variables' field
  put32(12);  // at the end of the table
  put32(variables);
  for (uint32_t i = 0; i < variables; ++i) {
    const std::string name = "g.e." + std::to_string(i);
    put32(static_cast<uint32_t>(name.size()));
    archive += name;
    put32(0);
  }
  std::string file;
  velmora::CSaveFileHeader('G').AppendTo(file);
  return file + archive;
}

void BM_StartWithASavegOf2MillionVariables(benchmark::State& state) {
  if (!Setup().ok) return state.SkipWithError("the game did not start");
  CVelmora& engine = *Setup().game.engine;
  auto read = [&engine](const std::string& bytes) {
    velmora::bench::WriteFile("saveg.dat", bytes);
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    engine.saveData->ReadGlobalFile("saveg.dat");
    LoadCost cost;
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    std::filesystem::remove("saveg.dat.bad");
    return cost;
  };
  engine.saveData->SaveGlobalData(true);
  const std::string normal = [] {
    std::ifstream in("saveg.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const std::string huge = GameDataOf(2000000);
  LoadCost cost;
  LoadCost base;
  for (auto _ : state) {
    base = read(normal);
    cost = read(huge);
  }
  velmora::bench::WriteFile("saveg.dat", normal);
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["file_MB"] = static_cast<double>(huge.size()) / kMiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  const double goalPeak = base.peakBytes + kGoalBytesPerFileByte * static_cast<double>(huge.size());
  state.counters["goal_peak_MB"] = goalPeak / kMiB;
  state.counters["within_goal"] =
      cost.milliseconds <= kGoalSeconds * 1000.0 && cost.peakBytes <= goalPeak ? 1.0 : 0.0;
  state.counters["kept_out"] = Absent(engine, "g.e.0") ? 1.0 : 0.0;
}
BENCHMARK(BM_StartWithASavegOf2MillionVariables)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// The loops on their own: an operation's longest run, to its end or to the bound, on a
// meter of the default bound, with what it held at once beyond its parameters and the
// store's variables, and the time it takes to give up after a stop is asked for 20 ms
// into it.

struct LoopRun {
  double milliseconds = 0;
  double peakBytes = 0;
  double stopMilliseconds = 0;
  bool overBound = false;
};

LoopRun RunLoop(const CScriptBlock::Params& params,
                const std::vector<std::pair<std::string, std::string>>& set) {
  using Clock = std::chrono::steady_clock;
  static const velmora::CVarOperationTable table = velmora::MakeBasicVarOperations();
  CScriptBlock block = Var(params);
  LoopRun run;
  for (int stopping = 0; stopping < 2; ++stopping) {
    velmora::CVelmoraVariables variables;
    for (const auto& [name, value] : set) variables.SetString(name, value);
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    const Clock::time_point asked = start + std::chrono::milliseconds(20);
    velmora::EvaluationWork work(velmora::EvaluationWork::kBound,
                                 [stopping, asked] { return stopping && Clock::now() >= asked; });
    {
      velmora::CCompute::WorkScope scope(variables, work);
      table.Run(velmora::CVarContext(block, variables, nullptr, nullptr));
    }
    const Clock::time_point end = Clock::now();
    if (stopping) {
      run.stopMilliseconds =
          work.Stopped() ? std::chrono::duration<double, std::milli>(end - asked).count() : 0;
    } else {
      run.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
      run.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
      run.overBound = work.OverBound();
    }
  }
  return run;
}

void BM_VarLoop(benchmark::State& state, CScriptBlock::Params params,
                std::vector<std::pair<std::string, std::string>> set) {
  params["name"] = "r";
  LoopRun run;
  for (auto _ : state) run = RunLoop(params, set);
  state.counters["ms"] = run.milliseconds;
  state.counters["peak_MB"] = run.peakBytes / kMiB;
  state.counters["over_bound"] = run.overBound ? 1.0 : 0.0;
  state.counters["stop_ms"] = run.stopMilliseconds;
  state.counters["within_goal"] = run.milliseconds <= kGoalSeconds * 1000.0 && run.stopMilliseconds <= 100.0;
}

const std::string& Text16MiB(char c) {
  static std::map<char, std::string> texts;
  std::string& text = texts[c];
  if (text.empty()) text.assign(velmora::CVariables::kMaxTextSize, c);
  return text;
}

BENCHMARK_CAPTURE(BM_VarLoop, implode_empty_delimiter,
                  {{"system", "implode"}, {"source", "a"}, {"delimiter", ""}}, {{"a.size", "2147483647"}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, implode_default_delimiter, {{"system", "implode"}, {"source", "a"}},
                  {{"a.size", "2147483647"}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, explode_16MiB_of_commas, {{"system", "explode"}, {"source", Text16MiB(',')}},
                  {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_VarLoop, explode_nearly_matching_separator,
    {{"system", "explode"}, {"source", Text16MiB('a')}, {"delimiter", std::string(4096, 'a') + "b"}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_VarLoop, find_long_pattern,
    {{"system", "find"}, {"source", Text16MiB('a')}, {"string", std::string(8u << 20, 'a') + "b"}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, find_short_pattern,
                  {{"system", "find"}, {"source", Text16MiB('a')}, {"string", std::string(255, 'a') + "b"}},
                  {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, to_utf8_of_bad_bytes, {{"system", "to_utf8"}, {"source", Text16MiB('\xFF')}},
                  {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, to_sjis_of_bad_bytes, {{"system", "to_sjis"}, {"source", Text16MiB('\xFF')}},
                  {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, character_references,
                  {{"system", "character_reference_to_utf8"},
                   {"source",
                    [] {
                      std::string text;
                      while (text.size() < velmora::CVariables::kMaxTextSize) text += "&#1;";
                      return text;
                    }()}},
                  {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, to_utf8, {{"system", "to_utf8"}, {"source", Text16MiB('\x82')}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_VarLoop, convert_to_jis,
    {{"system", "convert_encoding"}, {"source", Text16MiB('\x82')}, {"from", "sjis"}, {"to", "jis"}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, url_encode, {{"system", "url_encode"}, {"source", Text16MiB('\xFF')}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, url_decode, {{"system", "url_decode"}, {"source", Text16MiB('%')}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VarLoop, base64_encode, {{"system", "base64_encode"}, {"source", Text16MiB('\xFF')}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_VarLoop, hmac_sha1_base64,
    {{"system", "hmac_sha1_base64"}, {"key", std::string(20, 'k')}, {"message", Text16MiB('m')}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_VarLoop, substr,
    {{"system", "substr"}, {"source", Text16MiB('s')}, {"position", "0"}, {"length", "16777216"}}, {})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
