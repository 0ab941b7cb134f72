// `var` operations per second on a long text (64 KiB of mixed Shift_JIS and ASCII,
// comma-separated), each run as a whole block through the operation table.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace {

const std::string& LongText() {
  static const std::string text = [] {
    std::string t;
    // "日本語のテキスト" in Shift_JIS, some ASCII, a comma and a reference.
    while (t.size() < 65536)
      t += "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 text 123,&#x3042;";
    return t;
  }();
  return text;
}

const velmora::CVarOperationTable& Table() {
  static const velmora::CVarOperationTable table = velmora::MakeBasicVarOperations();
  return table;
}

// Runs one block over and over on `variables`; the texts it reads are the long text.
void RunVar(benchmark::State& state, velmora::CScriptBlock::Params params,
            velmora::CVelmoraVariables& variables) {
  velmora::CScriptBlock block("var", 1);
  block.params = std::move(params);
  if (!block.params.count("name")) block.params["name"] = "result";
  int32_t draw = 0;
  velmora::CVarContext context(
      block, variables, [&draw] { return draw++ & 0xFFFF; }, nullptr);
  for (auto _ : state) Table().Run(context);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LongText().size()));
}

void RunVar(benchmark::State& state, velmora::CScriptBlock::Params params) {
  velmora::CVelmoraVariables variables;
  RunVar(state, std::move(params), variables);
}

void BM_Length(benchmark::State& s) {
  RunVar(s, {{"system", "length"}, {"source", LongText()}});
}
void BM_FindMissing(benchmark::State& s) {
  RunVar(s, {{"system", "find"}, {"source", LongText()}, {"string", "zz"}});
}
void BM_Substr(benchmark::State& s) {
  RunVar(s, {{"system", "substr"}, {"source", LongText()}, {"position", "100"}, {"length", "30000"}});
}
void BM_Explode(benchmark::State& s) {
  RunVar(s, {{"system", "explode"}, {"source", LongText()}});
}
void BM_Implode(benchmark::State& s) {
  velmora::CVelmoraVariables variables;
  velmora::CScriptBlock explode("var", 1);
  explode.params = {{"name", "parts"}, {"system", "explode"}, {"source", LongText()}};
  Table().Run(velmora::CVarContext(explode, variables, nullptr, nullptr));
  RunVar(s, {{"system", "implode"}, {"source", "parts"}}, variables);
}
void BM_ToUtf8(benchmark::State& s) {
  RunVar(s, {{"system", "to_utf8"}, {"source", LongText()}});
}
void BM_ConvertToJis(benchmark::State& s) {
  RunVar(s, {{"system", "convert_encoding"}, {"source", LongText()}, {"from", "sjis"}, {"to", "jis"}});
}
void BM_CharacterReferences(benchmark::State& s) {
  RunVar(s, {{"system", "character_reference_to_utf8"}, {"source", LongText()}});
}
void BM_UrlEncode(benchmark::State& s) {
  RunVar(s, {{"system", "url_encode"}, {"source", LongText()}});
}
void BM_UrlDecode(benchmark::State& s) {
  RunVar(s, {{"system", "url_decode"}, {"source", LongText()}});
}
void BM_Base64(benchmark::State& s) {
  RunVar(s, {{"system", "base64_encode"}, {"source", LongText()}});
}
void BM_HmacSha1(benchmark::State& s) {
  RunVar(s, {{"system", "hmac_sha1_base64"}, {"key", std::string(32, 'k')}, {"message", LongText()}});
}
void BM_Random(benchmark::State& s) {
  RunVar(s, {{"system", "random"}, {"min", "1"}, {"max", "6"}});
}

}  // namespace

BENCHMARK(BM_Length);
BENCHMARK(BM_FindMissing);
BENCHMARK(BM_Substr);
BENCHMARK(BM_Explode);
BENCHMARK(BM_Implode);
BENCHMARK(BM_ToUtf8);
BENCHMARK(BM_ConvertToJis);
BENCHMARK(BM_CharacterReferences);
BENCHMARK(BM_UrlEncode);
BENCHMARK(BM_UrlDecode);
BENCHMARK(BM_Base64);
BENCHMARK(BM_HmacSha1);
BENCHMARK(BM_Random);
