// What a save from elsewhere costs beyond the player's own: the same state of 2,000
// blocks (layer records with their click handlers, blocks queued on the cursor and on
// calls, event blocks and key handlers, many of them acting blocks that the game's
// scripts hold) is loaded once as the player's own save and once as a save from
// elsewhere, in a game of 10 MB of scripts. The save from elsewhere has each acting
// block checked against the game's scripts, all compiled for the look (their index
// built) within its load. Both loads are timed with the frame drawn after them; the
// goal is at most 50 ms more for the save from elsewhere.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "classes/serialize/cserializer.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefilequeue.h"

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;

constexpr size_t kScripts = 100;
constexpr size_t kScriptBytes = 100 * 1024;
constexpr int kLayers = 300;
constexpr double kGoalMilliseconds = 50.0;

// あいうえお、かきくけこ。
const std::string kLine =
    "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x81\x41\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1\x81\x42";

CScriptBlock Block(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 1);
  block.params = params;
  return block;
}

// The acting blocks that the game's scripts hold, by number: a Lua call and a layer's
// click handler.
CScriptBlock LuaCall(int n) {
  return Block("calllua", {{"function", "step" + std::to_string(n)}, {"arg", std::to_string(n)}});
}
CScriptBlock ClickHandler(int n) {
  return Block("setonclick", {{"id", "pic." + std::to_string(n % kLayers)},
                              {"handler", "calllua"},
                              {"function", "click" + std::to_string(n)}});
}

// A scene of dialogue and tags, with the acting blocks of its numbers.
std::string Scene(int n) {
  const std::string i = std::to_string(n);
  return "*s" + i + "\n" + kLine + kLine + "[r]\n" + kLine + "[@]\n[calllua function=step" + i + " arg=" + i +
         "]\n[setonclick id=pic." + std::to_string(n % kLayers) + " handler=calllua function=click" + i +
         "]\n[lyprop id=pic." + std::to_string(n % kLayers) + " left=" + i + " alpha=200]\n[var name=v" + i +
         " data=\"$v" + i + " + 1\"]\n[if estimate=\"$v" + i + " > 3\"][jump label=s" + i + "][/if]\n";
}

struct OriginBench {
  OriginBench() : game("*wait\n[stop]\n[jump label=wait]\n") {
    if (!game.ok) return;
    int scene = 0;
    for (size_t file = 0; file < kScripts; ++file) {
      std::string text;
      while (text.size() < kScriptBytes) text += Scene(scene++);
      scriptBytes += text.size();
      std::ofstream("scene" + std::to_string(file) + ".iet", std::ios::binary) << text;
    }
    CVelmora& engine = *game.engine;
    int blocks = 0;
    for (int i = 0; i < kLayers; ++i) {
      const std::string id = "pic." + std::to_string(i);
      engine.ProcessTag(Block("lyc", {{"id", id}, {"width", "8"}, {"height", "8"}, {"color", "FF8040"}}),
                        false);
      engine.ProcessTag(Block("lyprop", {{"id", id}, {"left", std::to_string(i)}, {"alpha", "200"}}), false);
      engine.ProcessTag(ClickHandler(i), false);
      engine.ProcessTag(
          Block("lyevent", {{"id", id}, {"type", "rollover"}, {"mode", "init"}, {"label", "wait"}}), false);
      blocks += 4;
    }
    for (int i = 0; i < 200; ++i, ++blocks)
      engine.ProcessTag(Block("setonpush", {{"key", std::to_string(1000 + i)}, {"label", "wait"}}), false);
    // Calls in progress, each with blocks queued, as the game's Lua queues them.
    for (int call = 0; blocks < 2000; ++call) {
      velmora::CCaret& frame = engine.callStack.emplace_back("main.iet", 1);
      for (int i = 0; i < 100 && blocks < 2000; ++i, ++blocks)
        frame.queue.push_back(i % 2 ? LuaCall(call * 100 + i) : Block("var", {{"name", "q"}, {"data", "1"}}));
    }
    totalBlocks = blocks;
    velmora::CSerializer state;
    engine.saveData->WriteState(state, true);
    const auto* archive = state.GetData();
    std::string header;
    velmora::CSaveFileHeader('S').AppendTo(header);
    // From elsewhere: the same state without this user's mark.
    std::ofstream("foreign.dat", std::ios::binary)
        << header << std::string(reinterpret_cast<const char*>(archive->data), archive->size);
    ok = !engine.saveData->WriteSaveFile("own.dat", &state, 'S');
    velmora::CSaveFileQueue::WaitForAll();
  }

  velmora::bench::BenchGame game;
  size_t scriptBytes = 0;
  int totalBlocks = 0;
  bool ok = false;
};

double LoadMilliseconds(CVelmora& engine, const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  engine.ProcessTag(Block("load", {{"file", file}}), false);
  engine.Draw();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ForeignSaveCheckedAgainstTheGamesScripts(benchmark::State& state) {
  static OriginBench bench;
  if (!bench.ok) {
    state.SkipWithError("the game or its saves were not made");
    return;
  }
  CVelmora& engine = *bench.game.engine;
  for (auto _ : state) {
    double own = 0, foreign = 0;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
      own += LoadMilliseconds(engine, "own.dat") / kRounds;
      foreign += LoadMilliseconds(engine, "foreign.dat") / kRounds;
    }
    state.counters["own_load_ms"] = own;
    state.counters["foreign_load_ms"] = foreign;
    state.counters["check_ms"] = foreign - own;
    state.counters["goal_ms"] = kGoalMilliseconds;
    state.counters["within_goal"] = foreign - own <= kGoalMilliseconds ? 1 : 0;
  }
  // Everything the save held came back: the acting blocks were the game's.
  size_t queued = 0;
  for (const velmora::CCaret& frame : engine.callStack) queued += frame.queue.size();
  if (engine.pushHandlers.size() != 200 || engine.saveData->layerRecords.size() != kLayers ||
      queued + 200 + 4 * kLayers != static_cast<size_t>(bench.totalBlocks))
    state.SkipWithError("the save from elsewhere lost blocks of the game's");
  state.counters["script_MB"] = static_cast<double>(bench.scriptBytes) / (1024.0 * 1024.0);
  state.counters["blocks"] = bench.totalBlocks;
}
BENCHMARK(BM_ForeignSaveCheckedAgainstTheGamesScripts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
