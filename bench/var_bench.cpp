// `var` operations on a long text (64 KiB of mixed Shift_JIS and ASCII, comma-
// separated), each run as a whole block through the operation table, beside the
// plainest way to do the same work: a store of the result for the operations that
// only measure or cut the text, the library's own call for conversions and the
// signature, a memcpy of the bytes for the codecs. Bytes per second are reported only
// for operations that go through every byte of the text.
#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/crypto/hmacsha1.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "platform/charset/charset.h"

namespace {

using velmora::bench::Work;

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

// A memcpy of `bytes` bytes, the ceiling of any pass over them.
Work CopyOf(size_t bytes) {
  auto from = std::make_shared<std::vector<char>>(bytes, 'x');
  auto to = std::make_shared<std::vector<char>>(bytes);
  return [from, to] {
    std::memcpy(to->data(), from->data(), from->size());
    benchmark::ClobberMemory();
  };
}

enum class Bytes { kNotCounted, kCounted };

// Runs one block over and over on `variables` beside `baseline`.
void RunVar(benchmark::State& state, velmora::CScriptBlock::Params params,
            velmora::CVelmoraVariables& variables, const Work& baseline, Bytes bytes) {
  velmora::CScriptBlock block("var", 1);
  block.params = std::move(params);
  if (!block.params.count("name")) block.params["name"] = "result";
  int32_t draw = 0;
  velmora::CVarContext context(
      block, variables, [&draw] { return draw++ & 0xFFFF; }, nullptr);
  velmora::bench::RunBeside(
      state, [&] { Table().Run(context); }, baseline);
  state.SetItemsProcessed(state.iterations());
  if (bytes == Bytes::kCounted)
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LongText().size()));
}

void RunVar(benchmark::State& state, velmora::CScriptBlock::Params params, const Work& baseline,
            Bytes bytes) {
  velmora::CVelmoraVariables variables;
  RunVar(state, std::move(params), variables, baseline, bytes);
}

// The result stored straight into a store of its own.
Work Store(std::function<void(velmora::CVelmoraVariables&)> store) {
  auto variables = std::make_shared<velmora::CVelmoraVariables>();
  return [variables, store] { store(*variables); };
}

Work Conversion(const char* from, const char* to) {
  return [from, to] {
    std::string converted;
    velmora::platform::ConvertCharset(LongText(), from, to, converted);
    benchmark::DoNotOptimize(converted.data());
  };
}

void BM_Length(benchmark::State& s) {
  RunVar(s, {{"system", "length"}, {"source", LongText()}}, Store([](velmora::CVelmoraVariables& v) {
           v.SetInt("result", static_cast<int32_t>(LongText().size()));
         }),
         Bytes::kNotCounted);
}
void BM_FindMissing(benchmark::State& s) {
  RunVar(s, {{"system", "find"}, {"source", LongText()}, {"string", "zz"}},
         Store([](velmora::CVelmoraVariables& v) {
           const size_t at = LongText().find("zz");
           v.SetInt("result", at == std::string::npos ? -1 : static_cast<int32_t>(at));
         }),
         Bytes::kNotCounted);
}
void BM_Substr(benchmark::State& s) {
  RunVar(s, {{"system", "substr"}, {"source", LongText()}, {"position", "100"}, {"length", "30000"}},
         Store([](velmora::CVelmoraVariables& v) { v.SetString("result", LongText().substr(100, 30000)); }),
         Bytes::kNotCounted);
}
void BM_Explode(benchmark::State& s) {
  RunVar(s, {{"system", "explode"}, {"source", LongText()}}, CopyOf(LongText().size()), Bytes::kCounted);
}
void BM_Implode(benchmark::State& s) {
  velmora::CVelmoraVariables variables;
  velmora::CScriptBlock explode("var", 1);
  explode.params = {{"name", "parts"}, {"system", "explode"}, {"source", LongText()}};
  Table().Run(velmora::CVarContext(explode, variables, nullptr, nullptr));
  RunVar(s, {{"system", "implode"}, {"source", "parts"}}, variables, CopyOf(LongText().size()),
         Bytes::kCounted);
}
void BM_ToUtf8(benchmark::State& s) {
  RunVar(s, {{"system", "to_utf8"}, {"source", LongText()}}, Conversion("CP932", "UTF-8"), Bytes::kCounted);
}
void BM_ConvertToJis(benchmark::State& s) {
  RunVar(s, {{"system", "convert_encoding"}, {"source", LongText()}, {"from", "sjis"}, {"to", "jis"}},
         Conversion("CP932", "ISO-2022-JP"), Bytes::kCounted);
}
void BM_CharacterReferences(benchmark::State& s) {
  RunVar(s, {{"system", "character_reference_to_utf8"}, {"source", LongText()}}, CopyOf(LongText().size()),
         Bytes::kCounted);
}
void BM_UrlEncode(benchmark::State& s) {
  RunVar(s, {{"system", "url_encode"}, {"source", LongText()}}, CopyOf(LongText().size()), Bytes::kCounted);
}
void BM_UrlDecode(benchmark::State& s) {
  RunVar(s, {{"system", "url_decode"}, {"source", LongText()}}, CopyOf(LongText().size()), Bytes::kCounted);
}
void BM_Base64(benchmark::State& s) {
  RunVar(s, {{"system", "base64_encode"}, {"source", LongText()}}, CopyOf(LongText().size()),
         Bytes::kCounted);
}
void BM_HmacSha1(benchmark::State& s) {
  RunVar(
      s, {{"system", "hmac_sha1_base64"}, {"key", std::string(32, 'k')}, {"message", LongText()}},
      [] { benchmark::DoNotOptimize(velmora::Sha1(LongText())); }, Bytes::kCounted);
}
void BM_Random(benchmark::State& s) {
  auto generator = std::make_shared<boost::random::mt19937>(1);
  RunVar(s, {{"system", "random"}, {"min", "1"}, {"max", "6"}},
         Store([generator](velmora::CVelmoraVariables& v) {
           v.SetInt("result", 1 + static_cast<int32_t>((*generator)() & 0xFFFF) % 6);
         }),
         Bytes::kNotCounted);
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
