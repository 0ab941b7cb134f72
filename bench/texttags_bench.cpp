// The message tags end to end and the backlog, on an engine with the benchmark page
// (bench_text_page.h) in a CJK font file:
// - a page of 400 characters with ruby printed through the print, ruby and /ruby tags as
//   the engine dispatches them (parameters expanded, the Lua tag filter asked, the
//   handler, the page record; compiling excluded), beside the layout of the same page
//   alone;
// - with 101 pages kept, showing another page in the backlog's page view beside the
//   layout of a page, and scrolling the scroll view by one screen (pages leaving and
//   coming into view, then the frame drawn in software) beside a frame standing still.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_text_page.h"
#include "classes/text/clinkabletextlayer.h"

namespace {

using velmora::CScriptBlock;
using velmora::bench::BenchGame;

constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;

struct TagBench {
  TagBench() : game(Settings()), page(velmora::bench::MakePage()), path(velmora::bench::FontPath()) {
    ok = game.ok && !path.empty();
    if (!ok) return;
    Tag({"fontdefault",
         {{"face", path},
          {"rubyface", path},
          {"size", "24"},
          {"rubysize", "12"},
          {"spacemiddle", "2"},
          {"spacebottom", "6"},
          {"left", "40"},
          {"top", "40"},
          {"width", "1200"},
          {"height", "640"}}});
    Tag({"fontinit", {}});
    Tag({"chgmsg", {{"id", "backlog"}}});
    Tag({"fontinit", {}});
    Tag({"/chgmsg", {}});
    for (const auto& [text, ruby] : page.units) {
      if (ruby.empty()) {
        blocks.push_back(Block("print", "data", text));
      } else {
        blocks.push_back(Block("ruby", "text", ruby));
        blocks.push_back(Block("print", "data", text));
        blocks.push_back(Block("/ruby", "", ""));
      }
    }
    PrintPage();  // fills the glyph cache
    ok = Layer().GetCharacterCount() == page.characters;
  }
  static const std::string& Settings() {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    settings->Set("ini.Width", kScreenWidth);
    settings->Set("ini.Height", kScreenHeight);
    static const std::string script = "[stop]\n";
    return script;
  }
  static CScriptBlock Block(const std::string& command, const std::string& key, const std::string& value) {
    CScriptBlock block(command, 1);
    if (!key.empty()) block.params[key] = value;
    return block;
  }
  struct TagText {
    std::string command;
    CScriptBlock::Params params;
  };
  void Tag(const TagText& tag) {
    CScriptBlock block(tag.command, 1);
    block.params = tag.params;
    game.engine->ProcessTag(block, false);
  }
  velmora::CTextLayer& Layer() { return *game.engine->stage->currentMessageLayer; }
  // A new page written by the tags; the page before goes nowhere.
  // GCC 12 at -O2 sees the parameters' one-pair initializer list copy from before its std::string
  // (offset -16 of a 112-byte temporary): a false positive of the inlined copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
  void PrintPage() {
    Tag({"rp", {{"backlog", "0"}}});
    for (const CScriptBlock& block : blocks) game.engine->ProcessTag(block, false);
  }
#pragma GCC diagnostic pop
  // The same page typeset on the layer directly.
  void LayoutPage() {
    velmora::bench::TypesetPage(Layer(), page);
  }
  // 101 pages in the backlog.
  void KeepPages() {
    if (game.engine->backlog->GetPages().size() == velmora::CBackLog::kMaxPages) return;
    for (size_t i = 0; i < velmora::CBackLog::kMaxPages; ++i) {
      for (const CScriptBlock& block : blocks) game.engine->ProcessTag(block, false);
      Tag({"rp", {}});
    }
  }

  BenchGame game;
  velmora::bench::Page page;
  std::string path;
  std::vector<CScriptBlock> blocks;
  bool ok = false;
};

TagBench& Setup() {
  static TagBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("no CJK font file found through fontconfig (fonts-noto-cjk), or the page did not fit");
  return false;
}

template <typename F>
double MicrosecondsEach(int count, F&& run) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) run();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
}

// Both in alternating rounds, and their ratio; the layout is the message layer's own
// figure, the tags add the dispatch and the records.
void BM_PrintPageThroughTheTags(benchmark::State& state) {
  if (!Ready(state)) return;
  TagBench& bench = Setup();
  for (auto _ : state) {
    double tags = 0;
    double layout = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      tags += MicrosecondsEach(10, [&] { bench.PrintPage(); }) / kRounds;
      layout += MicrosecondsEach(10, [&] { bench.LayoutPage(); }) / kRounds;
    }
    state.counters["tags_us"] = tags;
    state.counters["layout_us"] = layout;
    state.counters["tags_per_layout_x"] = tags / layout;
  }
  state.counters["characters"] = bench.page.characters;
}
BENCHMARK(BM_PrintPageThroughTheTags)->Iterations(3)->Unit(benchmark::kMillisecond);

// One page older, then one newer: each turn writes a kept page into the backlog's
// message layer.
void BM_BacklogPageView(benchmark::State& state) {
  if (!Ready(state)) return;
  TagBench& bench = Setup();
  bench.KeepPages();
  auto layer = std::dynamic_pointer_cast<velmora::CLinkableTextLayer>(
      bench.game.engine->stage->messageLayers.at("backlog").layer);
  velmora::CBackLog& backlog = *bench.game.engine->backlog;
  if (backlog.Open(layer)) {
    state.SkipWithError("the page view did not open");
    return;
  }
  for (auto _ : state) {
    double turn = 0;
    double layout = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      bool older = true;
      turn += MicrosecondsEach(10,
                               [&] {
                                 backlog.TurnPage(older, !older);
                                 older = !older;
                               }) /
              kRounds;
      layout += MicrosecondsEach(10, [&] { bench.LayoutPage(); }) / kRounds;
    }
    state.counters["turn_us"] = turn;
    state.counters["layout_us"] = layout;
    state.counters["turn_per_layout_x"] = turn / layout;
  }
  backlog.Close();
  state.counters["pages"] = static_cast<double>(backlog.GetPages().size());
}
BENCHMARK(BM_BacklogPageView)->Iterations(3)->Unit(benchmark::kMillisecond);

// The scroll view moved by a screen per frame, down to its end and back up, beside a
// frame of it standing still.
void BM_BacklogScrollByAScreen(benchmark::State& state) {
  if (!Ready(state)) return;
  TagBench& bench = Setup();
  bench.KeepPages();
  velmora::CVelmora& engine = *bench.game.engine;
  bench.Tag({"backloglayer", {{"bind", "1"}}});
  bench.Tag({"flip", {}});
  velmora::CBackLog& backlog = *engine.backlog;
  const auto frame = [&engine] {
    engine.stage->Update();
    engine.stage->Draw();
  };
  frame();  // the first layout: the view at its end
  int32_t step = kScreenHeight;
  const auto scroll = [&] {
    const int32_t before = backlog.GetY();
    backlog.SetY(before + step);
    if (backlog.GetY() == before) {
      step = -step;
      backlog.SetY(before + step);
    }
    frame();
  };
  for (auto _ : state) {
    double moving = 0;
    double still = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      moving += MicrosecondsEach(10, scroll) / kRounds;
      still += MicrosecondsEach(10, frame) / kRounds;
    }
    state.counters["scroll_us"] = moving;
    state.counters["still_us"] = still;
    state.counters["scroll_per_still_x"] = moving / still;
  }
  state.counters["content_px"] = -backlog.GetScrollMinimum() + kScreenHeight;
  bench.Tag({"backloglayer", {{"bind", "0"}}});
  bench.Tag({"flip", {}});
}
BENCHMARK(BM_BacklogScrollByAScreen)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
