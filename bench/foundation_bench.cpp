// The INI parser and the multibyte string walkers, each beside a plain memchr pass
// over the same bytes so that the ratio shows what the byte-level rules cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "classes/ini/cini.h"
#include "classes/string/mbstring.h"

namespace {

// About 64 KB of INI text with Japanese values, comments and escapes.
const std::string& IniText() {
  static const std::string text = [] {
    std::string t;
    for (int section = 0; t.size() < 64 * 1024; ++section) {
      t += "[SECTION" + std::to_string(section) + "]\r\n; a comment line\r\n";
      for (int key = 0; key < 20; ++key)
        t += "KEY" + std::to_string(key) + " = value \x82\xa0\x82\xa2 " + std::to_string(key * section) +
             "\r\n";
    }
    return t;
  }();
  return text;
}

// About 64 KB of Shift_JIS script-like text with commas.
const std::string& ScriptText() {
  static const std::string text = [] {
    std::string t;
    while (t.size() < 64 * 1024)
      t += "name=\x83\x5C\x83\x74\x83\x67,x=10,y=20,text=\x82\xa0\x82\xa2\x82\xa4,";
    return t;
  }();
  return text;
}

size_t CountWithMemchr(const std::string& text, char c) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))))) {
    ++count;
    ++p;
  }
  return count;
}

void BM_Baseline_MemchrOverIni(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CountWithMemchr(IniText(), '\n'));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * IniText().size()));
}
BENCHMARK(BM_Baseline_MemchrOverIni);

void BM_IniParse(benchmark::State& state) {
  velmora::CIni ini;
  for (auto _ : state) {
    ini.Parse(IniText().c_str());
    benchmark::DoNotOptimize(ini.GetSections().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * IniText().size()));
}
BENCHMARK(BM_IniParse);

void BM_Baseline_MemchrOverScript(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CountWithMemchr(ScriptText(), ','));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_Baseline_MemchrOverScript);

void BM_SplitString(benchmark::State& state) {
  std::vector<std::string> pieces;
  for (auto _ : state) {
    pieces.clear();
    velmora::SplitString(ScriptText().c_str(), pieces, ",", "\\");
    benchmark::DoNotOptimize(pieces.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_SplitString);

void BM_FindChar(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velmora::FindChar(ScriptText().c_str(), '\\', 0, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_FindChar);

void BM_ReplaceAll(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velmora::ReplaceAll(ScriptText(), ",", "\\,"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_ReplaceAll);

void BM_SubstrByChars(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velmora::SubstrByChars(ScriptText(), 1000, 20000, 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_SubstrByChars);

}  // namespace
