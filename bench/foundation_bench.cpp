// The INI parser and the multibyte string walkers, each beside a plain memchr pass
// over the same bytes so that the ratio shows what the byte-level rules cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/baseline.h"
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

size_t CountWithMemchr(const std::string& text, char c, size_t length) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + length;
  while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))))) {
    ++count;
    ++p;
  }
  return count;
}

// A plain memchr pass over the same bytes (the first `length` of them).
velmora::bench::Work MemchrOver(const std::string& text, char c, size_t length = std::string::npos) {
  length = std::min(length, text.size());
  return [&text, c, length] { benchmark::DoNotOptimize(CountWithMemchr(text, c, length)); };
}

void BM_IniParse(benchmark::State& state) {
  velmora::CIni ini;
  velmora::bench::RunBeside(
      state,
      [&] {
        ini.Parse(IniText().c_str());
        benchmark::DoNotOptimize(ini.GetSections().size());
      },
      MemchrOver(IniText(), '\n'));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * IniText().size()));
}
BENCHMARK(BM_IniParse);

void BM_SplitString(benchmark::State& state) {
  std::vector<std::string> pieces;
  velmora::bench::RunBeside(
      state,
      [&] {
        pieces.clear();
        velmora::SplitString(ScriptText().c_str(), pieces, ",", "\\");
        benchmark::DoNotOptimize(pieces.size());
      },
      MemchrOver(ScriptText(), ','));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_SplitString);

void BM_FindChar(benchmark::State& state) {
  velmora::bench::RunBeside(
      state, [] { benchmark::DoNotOptimize(velmora::FindChar(ScriptText().c_str(), '\\', 0, nullptr)); },
      MemchrOver(ScriptText(), '\\'));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_FindChar);

void BM_ReplaceAll(benchmark::State& state) {
  velmora::bench::RunBeside(
      state, [] { benchmark::DoNotOptimize(velmora::ReplaceAll(ScriptText(), ",", "\\,")); },
      MemchrOver(ScriptText(), ','));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScriptText().size()));
}
BENCHMARK(BM_ReplaceAll);

// Only the bytes up to the end of the piece are walked.
void BM_SubstrByChars(benchmark::State& state) {
  const size_t walked = velmora::SubstrByChars(ScriptText(), 0, 21000, 0).size();
  velmora::bench::RunBeside(
      state, [] { benchmark::DoNotOptimize(velmora::SubstrByChars(ScriptText(), 1000, 20000, 0)); },
      MemchrOver(ScriptText(), ',', walked));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * walked));
}
BENCHMARK(BM_SubstrByChars);

}  // namespace
