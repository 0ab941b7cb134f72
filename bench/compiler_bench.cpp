// The scenario compiler's throughput on a large generated scenario, and the character
// walk alone, each beside a memcpy of the same bytes, so that the ratio shows what
// compiling costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/string/mbstring.h"
#include "engine/compiler/cvelmoraparser.h"

namespace {

// About 2 MB of Shift_JIS scenario: labels, text lines with ruby and click waits,
// layer tags with quoted values, conditionals, loops, comments and line tags.
const std::string& Scenario() {
  static const std::string text = [] {
    // あいうえお、かきくけこ。 and ソース with the trailing byte 0x5C.
    const std::string line =
        "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x81\x41\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1"
        "\x81\x42\x83\x5c\x81\x5b\x83\x58";
    std::string t = "; generated scenario\n";
    for (int scene = 0; t.size() < 2 * 1024 * 1024; ++scene) {
      const std::string n = std::to_string(scene);
      t += "*scene" + n + "\n";
      t += "[lyc id=bg" + n + " file=\"bg/scene" + n + ".png\" x=0 y=0 alpha=255]\n";
      t += "[if estimate=\"$f.flag" + n + " == 1\"]\n";
      t += line + "[ruby text=\"\x82\xa9\x82\xc8\"]" + line + "[/ruby]@\n";
      t += "[elseif estimate=$f.count]\n  " + line + "\\;" + line + "\n";
      t += "[else]\n" + line + "; comment\n[/if]\n";
      t += "[loop estimate=\"$t.i < 3\"][var name=t.i op=add value=1][/loop]\n";
      t += "/* a block\n   comment */\n";
      t += "wait\n\n";
      t += line + line + "[r]" + line + "[p]\n";
    }
    return t;
  }();
  return text;
}

// A memcpy of the scenario's bytes, the ceiling of any pass over them.
velmora::bench::Work CopyScenario() {
  auto copy = std::make_shared<std::vector<char>>(Scenario().size() + 1);
  return [copy] {
    std::memcpy(copy->data(), Scenario().c_str(), copy->size());
    benchmark::DoNotOptimize(copy->data());
    benchmark::ClobberMemory();
  };
}

// The lead-byte walk every reader of script text does, with nothing built.
void BM_WalkCharacters(benchmark::State& state) {
  velmora::bench::RunBeside(
      state,
      [] {
        size_t characters = 0;
        for (const char* p = Scenario().c_str(); *p; p = velmora::NextChar(p, velmora::CHARSET_SHIFT_JIS))
          ++characters;
        benchmark::DoNotOptimize(characters);
      },
      CopyScenario());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Scenario().size()));
}
BENCHMARK(BM_WalkCharacters);

void BM_CompileScenario(benchmark::State& state) {
  velmora::bench::RunBeside(
      state,
      [] {
        velmora::CVelmoraParser parser;
        parser.Init(Scenario().c_str(), velmora::CHARSET_SHIFT_JIS);
        parser.Parse();
        benchmark::DoNotOptimize(parser.GetBlocks().size());
      },
      CopyScenario());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Scenario().size()));
}
BENCHMARK(BM_CompileScenario)->Unit(benchmark::kMillisecond);

}  // namespace
