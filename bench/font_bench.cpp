// Glyphs through the renderer, with a CJK font file through FreeType at 24 pixels: a
// glyph from the glyph cache beside one drawn anew, with FreeType's own load-and-render
// of the same glyph as the baseline of a drawn one; and a page of 400 Japanese
// characters with a cold and a warm cache.
//
// A drawn glyph is measured with the cache at its limit, where new atlas pages are
// dropped pages cleared again; what a page of fresh memory costs (the kernel's first
// touch of each memory page) is measured on its own, per page.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/font/cfontrenderer.h"
#include "classes/font/cfreetypefont.h"
#include "classes/font/cglyphatlas.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/fonts/system_font.h"

namespace {

constexpr uint8_t kSize = 24;
constexpr uint16_t kCode = 0x8CEA;       // 語 in Shift_JIS
constexpr uint32_t kCharacter = 0x8A9E;  // the same in Unicode

// An original passage, cycled to make a page of 400 characters.
const char kPassage[] =
    "夜明け前の港町には、まだ誰の足音も響いていなかった。灯台の光がゆっくりと海面をなでるたびに、"
    "古い桟橋の影が伸びては縮む。少女は外套の襟を立て、手紙を握りしめたまま波止場の端に立っていた。"
    "差出人の名前はない。ただ一行、『七時の船で会いましょう』とだけ記されている。祖母が亡くなってから"
    "三年、この町を訪れる理由はひとつもなかったはずだ。それでも彼女は始発の列車に飛び乗り、霧の中を"
    "歩いてここまで来た。遠くで汽笛が鳴る。振り返ると、石畳の坂道を駆け下りてくる人影が見えた。"
    "息を切らしたその青年は、彼女の顔を見るなり立ち止まり、小さく笑った。「やっぱり来てくれたんですね」"
    "懐かしい声だった。けれど、どこで聞いたのか思い出せない。彼は鞄から古びた写真を取り出し、"
    "そっと差し出した。そこには幼い二人が並んで、同じ灯台を見上げていた。潮風が写真の端を揺らす。";

std::string FontPath() {
  velmora::platform::FontRequest request;
  request.family = "Noto Sans CJK JP";
  request.height = kSize;
  auto font = velmora::platform::NativeFont::Create(request);
  return font ? font->GetFilePath() : "";
}

// The renderer over a FreeType font of the CJK file, in Shift_JIS.
struct Bench {
  Bench() : path(FontPath()) {
    font = std::make_shared<velmora::CFreeTypeFont>(&files);
    renderer = std::make_unique<velmora::CFontRenderer>(std::vector<std::shared_ptr<velmora::CFont>>{font},
                                                        &surfaces);
    renderer->SetEncoding(0);
    ok = !path.empty() && !renderer->SetFont(path, 0x80, kSize, false, false, false, false, false);
    std::string shiftJis;
    velmora::platform::ConvertCharset(kPassage, "UTF-8", "CP932", shiftJis);
    for (const char* p = shiftJis.c_str(); *p && page.size() < 400;) {
      page.push_back(renderer->GetCharCode(p));
      p += velmora::IsLeadByte(static_cast<unsigned char>(*p), nullptr, 0) ? 2 : 1;
      if (!*p && page.size() < 400) p = shiftJis.c_str();
    }
  }
  std::string path;
  velmora::CFileFactory files;
  velmora::CSurfaceFactory surfaces;
  std::shared_ptr<velmora::CFreeTypeFont> font;
  std::unique_ptr<velmora::CFontRenderer> renderer;
  std::vector<uint16_t> page;
  bool ok = false;
  uint32_t nextColour = 1;  // a colour no glyph has had: a key the cache cannot hold
};

Bench& Setup() {
  static Bench bench;
  return bench;
}

// FreeType alone: the same file from memory, the same size request and load flags.
struct FreeTypeAlone {
  FreeTypeAlone() {
    std::ifstream in(Setup().path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ok = FT_Init_FreeType(&library) == 0 &&
         FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = kSize * 64;
    ok = ok && FT_Request_Size(face, &request) == 0;
  }
  std::vector<unsigned char> bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool ok = false;
};

FreeTypeAlone& Baseline() {
  static FreeTypeAlone alone;
  return alone;
}

void Baseline_LoadAndRender() {
  FT_Face face = Baseline().face;
  FT_Load_Char(face, kCharacter, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
  benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
}

// Draws glyphs of colours never used until the cache has reached its limit.
void FillCacheOnce() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  velmora::CFontRenderer::CCacheStatistics statistics;
  do {
    for (int i = 0; i < 1000; ++i) Setup().renderer->GetGlyph(kCode, Setup().nextColour++ & 0xFFFFFF, 0, 0);
    statistics = velmora::CFontRenderer::GetCacheStatistics();
  } while (statistics.bytes + (int64_t{1} << 20) <= velmora::CFontRenderer::kGlyphCacheLimitBytes);
}

void Miss() {
  Bench& bench = Setup();
  benchmark::DoNotOptimize(bench.renderer->GetGlyph(kCode, bench.nextColour++ & 0xFFFFFF, 0, 0));
}

void Hit() {
  benchmark::DoNotOptimize(Setup().renderer->GetGlyph(kCode, 0xFFFFFF, 0, 0));
}

bool Ready(benchmark::State& state) {
  if (Setup().ok && Baseline().ok) {
    FillCacheOnce();
    return true;
  }
  state.SkipWithError("no Noto CJK font installed (fonts-noto-cjk)");
  return false;
}

void BM_Baseline_FreeTypeLoadAndRender(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) Baseline_LoadAndRender();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_FreeTypeLoadAndRender);

void BM_GlyphDrawn(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) Miss();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphDrawn);

void BM_GlyphFromCache(benchmark::State& state) {
  if (!Ready(state)) return;
  Hit();
  for (auto _ : state) Hit();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphFromCache);

// Nanoseconds per call of `step`, over `count` calls.
template <typename Step>
double NanosecondsEach(int count, Step step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) step();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

// The three side by side, in alternating rounds so that they share the machine's
// state, and the ratios the targets are set on: a glyph drawn costs at most 25 % more
// than FreeType's load-and-render of it, and a glyph from the cache is at least 30
// times cheaper than one drawn.
void BM_GlyphRatios(benchmark::State& state) {
  if (!Ready(state)) return;
  Hit();
  for (auto _ : state) {
    double freetype = 0;
    double drawn = 0;
    double cached = 0;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
      freetype += NanosecondsEach(250, Baseline_LoadAndRender) / kRounds;
      drawn += NanosecondsEach(250, Miss) / kRounds;
      cached += NanosecondsEach(25000, Hit) / kRounds;
    }
    state.counters["freetype_ns"] = freetype;
    state.counters["drawn_ns"] = drawn;
    state.counters["cached_ns"] = cached;
    state.counters["drawn_overhead_pct"] = (drawn / freetype - 1.0) * 100.0;
    state.counters["cached_cheaper_x"] = drawn / cached;
  }
}
BENCHMARK(BM_GlyphRatios)->Iterations(3)->Unit(benchmark::kMillisecond);

// A new atlas page, cleared, while the cache grows (the pages stay held, as cached
// pages do, so their memory is new to the process): what a drawn glyph adds then,
// divided by the glyphs of a page.
void BM_NewAtlasPage(benchmark::State& state) {
  velmora::CSurfaceFactory factory;
  std::vector<std::shared_ptr<velmora::ISurface>> held;
  for (auto _ : state) {
    held.push_back(velmora::MakeClearSurface(factory, velmora::CFontRenderer::kPageSize,
                                             velmora::CFontRenderer::kPageSize));
    if (held.size() == 64) {
      state.PauseTiming();
      held.clear();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * velmora::CFontRenderer::kPageSize *
                          velmora::CFontRenderer::kPageSize * 4);
}
BENCHMARK(BM_NewAtlasPage)->Unit(benchmark::kMicrosecond);

// A page of 400 characters: cold, every glyph drawn (a text colour not used before);
// warm, every glyph from the cache.
void DrawPage(uint32_t colour) {
  Bench& bench = Setup();
  for (uint16_t code : bench.page) benchmark::DoNotOptimize(bench.renderer->GetGlyph(code, colour, 0, 0));
}

void BM_PageOf400Cold(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) DrawPage(Setup().nextColour++ & 0xFFFFFF);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Setup().page.size()));
}
BENCHMARK(BM_PageOf400Cold)->Unit(benchmark::kMicrosecond);

void BM_PageOf400Warm(benchmark::State& state) {
  if (!Ready(state)) return;
  DrawPage(0xFFFFFE);
  for (auto _ : state) DrawPage(0xFFFFFE);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Setup().page.size()));
}
BENCHMARK(BM_PageOf400Warm)->Unit(benchmark::kMicrosecond);

}  // namespace
