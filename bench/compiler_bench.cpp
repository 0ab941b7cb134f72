// The scenario compiler's throughput on two large generated scenarios, one mostly
// dialogue and one mostly tags and control flow, each beside Lua 5.1 loading (lexing,
// parsing and compiling to byte code) a Lua program of the same length written the
// same way; and the character walk alone beside a memcpy of the same bytes.
//
// What a compilation makes is kept for the whole run (the engine holds every script's
// blocks, a game its loaded functions), so neither side pays for freeing it here: our
// blocks are freed outside the timing, and Lua's collector is paused while it loads and
// its state closed outside the timing.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/cvelmoraparser.h"

namespace {

constexpr size_t kScenarioSize = 2 * 1024 * 1024;

// あいうえお、かきくけこ。 and ソース with the trailing byte 0x5C.
const std::string kLine =
    "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x81\x41\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1"
    "\x81\x42\x83\x5c\x81\x5b\x83\x58";
// かな, a ruby reading.
const std::string kRuby = "\x82\xa9\x82\xc8";

// A scenario and the Lua program that says the same, of exactly the same length.
struct Workload {
  std::string scenario;
  std::string lua;
};

// Grows both texts scene by scene up to the size, then pads the shorter one with a
// comment so that both hand the same number of bytes to their compiler.
Workload Build(std::string (*scene)(int), std::string (*luaScene)(int)) {
  Workload w;
  for (int n = 0; w.scenario.size() < kScenarioSize; ++n) w.scenario += scene(n);
  for (int n = 0; w.lua.size() + 64 < w.scenario.size(); ++n) {
    std::string next = luaScene(n);
    if (w.lua.size() + next.size() + 8 > w.scenario.size()) break;
    w.lua += next;
  }
  w.lua += "--" + std::string(w.scenario.size() - w.lua.size() - 3, '-') + "\n";
  return w;
}

// Dialogue: pages of text lines with click waits, line breaks, ruby, a voice and a
// name now and then, between labels.
std::string DialogueScene(int n) {
  const std::string i = std::to_string(n);
  return "*page" + i + "\n[voice file=v" + i + ".ogg]\n" + kLine + kLine + "[r]\n" + kLine + "[ruby text=\"" +
         kRuby + "\"]" + kLine + "@\n" + kLine + kLine + kLine + "[r]\n" + kLine + kLine + "[p]\n" + kLine +
         "; a note to the writer\n" + kLine + kLine + kLine + kLine + "[p]\n\n";
}
std::string DialogueLuaScene(int n) {
  const std::string i = std::to_string(n);
  return "-- page" + i + "\nvoice(\"v" + i + ".ogg\")\ntext(\"" + kLine + kLine + "\") r()\ntext(\"" + kLine +
         "\") ruby(\"" + kRuby + "\") text(\"" + kLine + "\") wait()\ntext(\"" + kLine + kLine + kLine +
         "\") r()\ntext(\"" + kLine + kLine + "\") page()\ntext(\"" + kLine + "\")\ntext(\"" + kLine + kLine +
         kLine + kLine + "\") page()\n";
}

// Control: layer tags with several parameters, conditionals, loops, variables,
// comments and calls, with a short line of text now and then.
std::string ControlScene(int n) {
  const std::string i = std::to_string(n);
  return "*scene" + i + "\n[lyc id=bg" + i + " file=\"bg/scene" + i + ".png\" x=0 y=0 alpha=255]\n" +
         "[if estimate=\"$f.flag" + i + " == 1\"]\n[var name=f.route data=1]\n" +
         "[elseif estimate=$f.count]\n" + "  [var name=f.count op=add value=-1]\n[else]\n[call label=sub" +
         i + "]; comment\n[/if]\n" +
         "[loop estimate=\"$t.i < 3\"][var name=t.i op=add value=1][/loop]\n/* a block\n   comment */\n" +
         "[tween id=bg" + i + " param=x from=0 to=100 time=500 ease=in]\n" + kLine + "[p]\n";
}
std::string ControlLuaScene(int n) {
  const std::string i = std::to_string(n);
  return "-- scene" + i + "\nlyc{id=\"bg" + i + "\", file=\"bg/scene" + i + ".png\", x=0, y=0, alpha=255}\n" +
         "if f.flag" + i + " == 1 then\nf.route = 1\nelseif f.count ~= 0 then\n  f.count = f.count - 1\n" +
         "else\ncall(\"sub" + i + "\") -- comment\nend\nwhile t.i < 3 do t.i = t.i + 1 end\n" +
         "--[[ a block\n   comment ]]\ntween{id=\"bg" + i +
         "\", param=\"x\", from=0, to=100, time=500, ease=\"in\"}\ntext(\"" + kLine + "\") page()\n";
}

const Workload& Dialogue() {
  static const Workload w = Build(DialogueScene, DialogueLuaScene);
  return w;
}
const Workload& Control() {
  static const Workload w = Build(ControlScene, ControlLuaScene);
  return w;
}

// Nanoseconds Lua takes to load the workload's program: the mean of a few loads after
// one that warms the memory up, as the compiler's figure is the mean of its runs; each
// into a state of its own, made with its collector paused and closed outside the
// timing.
double LuaLoadNanoseconds(const std::string& program) {
  constexpr int kLoads = 5;
  double total = 0;
  for (int load = -1; load < kLoads; ++load) {
    lua_State* L = luaL_newstate();
    lua_gc(L, LUA_GCSTOP, 0);
    const auto start = std::chrono::steady_clock::now();
    if (luaL_loadbuffer(L, program.data(), program.size(), "=bench") != 0) std::abort();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    lua_close(L);
    if (load >= 0) total += elapsed.count();
  }
  return total / kLoads;
}

// A memcpy of the scenario's bytes, the ceiling of any pass over them.
velmora::bench::Work CopyScenario(const std::string& text) {
  auto copy = std::make_shared<std::vector<char>>(text.size() + 1);
  return [copy, &text] {
    std::memcpy(copy->data(), text.c_str(), copy->size());
    benchmark::DoNotOptimize(copy->data());
    benchmark::ClobberMemory();
  };
}

// The lead-byte walk every reader of script text does, with nothing built.
void BM_WalkCharacters(benchmark::State& state) {
  const std::string& text = Dialogue().scenario;
  velmora::bench::RunBeside(
      state,
      [&text] {
        size_t characters = 0;
        for (const char* p = text.c_str(); *p; p = velmora::NextChar(p, velmora::CHARSET_SHIFT_JIS))
          ++characters;
        benchmark::DoNotOptimize(characters);
      },
      CopyScenario(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WalkCharacters);

// Both sides allocate megabytes per compilation and free them outside the timing. The C
// library hands freed memory back to the system or keeps it by thresholds that move
// with what the process freed before, so a side could find the pages of the run
// before it or have to touch new ones (a third of Lua's time) depending on which
// benchmarks ran first. Freed memory is kept for the process's life instead: both sides
// compile into memory a run before them touched, as in a game that has been running.
void KeepFreedMemory() {
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    return true;
  }();
  (void)kept;
}

void Compile(benchmark::State& state, const Workload& workload) {
  KeepFreedMemory();
  double seconds = 0;
  for (auto _ : state) {
    velmora::CVelmoraParser::Blocks blocks;
    {
      velmora::CVelmoraParser parser;
      const auto start = std::chrono::steady_clock::now();
      parser.Init(workload.scenario.c_str(), velmora::CHARSET_SHIFT_JIS);
      parser.Parse();
      parser.TakeBlocks(blocks);
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(elapsed.count());
      seconds += elapsed.count();
    }
    benchmark::DoNotOptimize(blocks.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * workload.scenario.size()));
  velmora::bench::ReportBeside(state, seconds * 1e9 / static_cast<double>(state.iterations()),
                               LuaLoadNanoseconds(workload.lua));
}

void BM_CompileDialogue(benchmark::State& state) {
  Compile(state, Dialogue());
}
BENCHMARK(BM_CompileDialogue)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CompileControl(benchmark::State& state) {
  Compile(state, Control());
}
BENCHMARK(BM_CompileControl)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
