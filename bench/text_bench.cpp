// The message text layer: typesetting a page of 400 Japanese characters with ruby
// (layout only: every glyph already in the glyph cache) beside a loop that only walks
// the same characters; and one frame of such a page revealing character by character
// (400 tweens stepped, the page updated and drawn in software) beside a frame of the
// same page standing still.
//
// The font is a CJK font file through FreeType at 24 pixels, ruby at 12, as a game
// that names a font file gets it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_text_page.h"
#include "classes/file/cfilefactory.h"
#include "classes/font/cfontrenderer.h"
#include "classes/font/cfreetypefont.h"
#include "classes/font/csystemfont.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/string/mbstring.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/tweenregistry.h"

namespace {

using velmora::CTextLayer;

using velmora::bench::FontPath;
using velmora::bench::MakePage;
using velmora::bench::Page;

// With a font file through FreeType, or (systemFont) the default face as an installed
// system font.
struct Bench {
  explicit Bench(bool systemFont = false) : path(FontPath()), page(MakePage()) {
    std::shared_ptr<velmora::CFont> font;
    if (systemFont) {
      font = std::make_shared<velmora::CSystemFont>();
    } else {
      font = std::make_shared<velmora::CFreeTypeFont>(&files);
    }
    auto renderer = std::make_shared<velmora::CFontRenderer>(
        std::vector<std::shared_ptr<velmora::CFont>>{font}, &surfaces);
    ok = !path.empty();
    layer = std::make_shared<velmora::CLinkableTextLayer>(std::move(renderer), &layers, &surfaces);
    CTextLayer::CProperty& p = layer->GetProperty();
    if (!systemFont) p.face = p.rubyface = path;
    p.size = 24;
    p.rubysize = 12;
    p.spacemiddle = 2;
    p.spacebottom = 6;
    p.left = 40;
    p.top = 40;
    p.width = 1200;
    p.height = 640;
    ok = ok && !target.Init(1280, 720, velmora::ISurface::PIXEL_X8R8G8B8, 0);
    target.Fill(0xFF000000);
    output->SetRenderTarget(&target);
    if (ok) Typeset();  // fills the glyph cache
    ok = ok && layer->GetCharacterCount() == page.characters;
  }
  void Typeset() { velmora::bench::TypesetPage(*layer, page); }
  // What any code that looks at each character once costs: decode each.
  uint32_t Walk() const {
    uint32_t sum = 0;
    for (const char* p = page.allText.c_str(); *p; p = velmora::NextChar(p, 0)) {
      sum += layer->GetFontRenderer()->GetCharCode(p);
    }
    return sum;
  }

  std::string path;
  Page page;
  velmora::CFileFactory files;
  velmora::CSurfaceFactory surfaces;
  std::shared_ptr<velmora::CNullRenderer> output = std::make_shared<velmora::CNullRenderer>();
  velmora::CLayerFactory layers{output};
  velmora::CSurface target;
  std::shared_ptr<velmora::CLinkableTextLayer> layer;
  bool ok = false;
};

Bench& Setup() {
  static Bench bench;
  return bench;
}

Bench& SystemFontSetup() {
  static Bench bench(true);
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("no CJK font file found through fontconfig (fonts-noto-cjk)");
  return false;
}

template <typename F>
double NanosecondsEach(int count, F&& run) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) run();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

void BM_TypesetPageWithRuby(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) Setup().Typeset();
  state.SetItemsProcessed(state.iterations() * Setup().page.characters);
}
BENCHMARK(BM_TypesetPageWithRuby)->Unit(benchmark::kMicrosecond);

void BM_Baseline_WalkTheCharacters(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Setup().Walk());
  state.SetItemsProcessed(state.iterations() * Setup().page.characters);
}
BENCHMARK(BM_Baseline_WalkTheCharacters)->Unit(benchmark::kMicrosecond);

// The same page in the default face, an installed system font.
void BM_TypesetPageWithRuby_SystemFont(benchmark::State& state) {
  if (!Ready(state) || !SystemFontSetup().ok) return;
  for (auto _ : state) SystemFontSetup().Typeset();
  state.SetItemsProcessed(state.iterations() * SystemFontSetup().page.characters);
}
BENCHMARK(BM_TypesetPageWithRuby_SystemFont)->Unit(benchmark::kMicrosecond);

// Both in alternating rounds, and their ratio; the target is a page under 1 ms.
void BM_TypesetRatio(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    double typeset = 0;
    double walk = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      typeset += NanosecondsEach(20, [] { Setup().Typeset(); }) / kRounds;
      walk += NanosecondsEach(2000, [] { benchmark::DoNotOptimize(Setup().Walk()); }) / kRounds;
    }
    state.counters["page_us"] = typeset / 1000.0;
    state.counters["walk_us"] = walk / 1000.0;
    state.counters["page_per_walk_x"] = typeset / walk;
  }
}
BENCHMARK(BM_TypesetRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

// A frame while the page arrives: every character fading in 50 ms after the one
// before, over 500 ms each, so that hundreds move in every frame.
CTextLayer::TweenInfos FadeIn() {
  CTextLayer::CTweenInfo fade;
  fade.property = CTextLayer::CTweenInfo::PROPERTY_ALPHA;
  fade.offset = -255;
  fade.duration = 500;
  fade.delaystep = 5;
  return {fade};
}

void DrawFrame(uint32_t now) {
  Bench& bench = Setup();
  velmora::UpdateTweens(now);
  bench.layer->Update(velmora::CMatrix2D(), 255);
  bench.target.Fill(0xFF000000);
  bench.layer->Draw(velmora::CMatrix2D(), 255);
}

void BM_RevealingFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  Bench& bench = Setup();
  uint32_t now = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    bench.layer->AbortTweens();
    velmora::UpdateTweens(now += 16);
    bench.layer->StartCharTweens(FadeIn(), false);
    velmora::UpdateTweens(now += 16);
    now += 16 * 40;  // well into the reveal: every character on its way in
    state.ResumeTiming();
    DrawFrame(now);
  }
  bench.layer->AbortTweens();
  velmora::UpdateTweens(now + 16);
  state.counters["tweens"] = bench.page.characters;
}
BENCHMARK(BM_RevealingFrame)->Unit(benchmark::kMicrosecond);

void BM_Baseline_StillFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  uint32_t now = 100000;
  DrawFrame(now);
  for (auto _ : state) DrawFrame(now += 16);
}
BENCHMARK(BM_Baseline_StillFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
