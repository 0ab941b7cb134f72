// The backlog's pages that a save from elsewhere brings, shown by whoever opens a view:
// a block of the save, the game's own blocks and its backlog screen, and the player's own
// save made after it, loaded again. Their text areas and boxes are held to the screen,
// and the text the views render of them is weighed as printed text is, within the load's
// budget of pixels and the view's bound: a page past them shows what fits, the load logs
// it once, and what a page held goes back when it leaves the view. A request to end the
// program stops the rendering where it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "classes/text/textkeeps.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/allocation_meter.h"

// Named apart from the tests that share its unity unit.
namespace velmora::foreign_backlog_pages {
namespace {

using Lines = std::vector<std::string>;

const char kPastBound[] = "外から来たセーブのバックログのページの文字と画像が合わせて";
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
// The case of the session's report, made smaller: pages of a text area of 16,000 x
// 16,000 pixels, each a print of many characters, every page's box (0,0)-(0,0) so that
// every page meets the screen.
constexpr int kPages = 40;
constexpr int kCharacters = 1500;
// The load's budget of pixels: the glyph page of the text (1 MiB) and some 1,400
// characters, far below the 60,000 of the pages.
constexpr int64_t kLimit = 4 * kMiB;
// What a character of the test font weighs at the least: its objects and its block.
constexpr int64_t kCharacterWeight = TextKeeps::kCharacterBytes + TextKeeps::kBlockBytes;
// What the views may hold at once beside the text they weigh: the glyph page, copies of
// the template layer, the frame's own work.
constexpr int64_t kPeakBeyondTheText = 8 * kMiB;

std::string Text(int characters) {
  const std::string cycle[] = {test::kA, test::kI, test::kU, test::kE, test::kO};
  std::string text;
  for (int i = 0; i < characters; ++i) text += cycle[i % 5];
  return text;
}

CFontProperty LargeArea() {
  CFontProperty property;
  property.face = "cells";
  property.size = 8;
  property.kerning = 1;
  property.width = 16000;
  property.height = 16000;
  return property;
}

class ForeignBacklogPagesTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
  }
  // The game: it waits for a click.
  void StartTheGame() {
    Run("[@][stop]\n");
    Log();
  }

  // Writes the save from elsewhere `name`: kPages pages of a large text area and a long
  // print, the oldest page's box as wide as its text (13,500 pixels), and a current page
  // in such an area too. With `bind`, its cursor's queue binds the backlog's scroll view
  // and flips; otherwise it waits for a click.
  void WriteCase(const std::string& name, bool bind) {
    WriteAlteredSave(name, [bind](CVelmora& e) {
      e.saveData->layerRecords.clear();
      const CScriptBlock font("font", 0, {{"size", "8"}, {"width", "16000"}, {"height", "16000"}});
      const CScriptBlock print("print", 0, {{"data", Text(kCharacters)}});
      CTextLayer& layer = *e.stage->currentMessageLayer;
      layer.GetProperty() = LargeArea();
      layer.Print(Text(kCharacters).c_str());
      e.backlog->Clear();
      e.backlog->Record(layer, CFontStack{LargeArea()}, {font, print}, true, "");
      layer.Clear();
      for (int page = 1; page < kPages; ++page)
        e.backlog->Record(layer, CFontStack{LargeArea()}, {font, print}, true, "");
      e.saveData->pageStartProperties[""] = CFontStack{LargeArea()};
      e.saveData->pageBlocks[""] = {font, CScriptBlock("print", 0, {{"data", test::kA}})};
      if (bind) {
        e.caret.queue.push_back(CScriptBlock("backloglayer", 0, {{"bind", "1"}}));
        e.caret.queue.push_back(CScriptBlock("flip", 0));
        e.SetState(CVelmora::RUNNING);
      }
    });
  }
  // Loads the save `name` within the budget of pixels `limit` and runs two frames: what
  // was logged.
  Lines LoadAndRun(const std::string& name, int64_t limit = kLimit) {
    engine->saveData->replayBudgetLimit = limit;
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    RunFrames(2);
    return Log();
  }
  // The game's own blocks open the scroll view, and two frames run.
  void BindTheView() {
    Tag("backloglayer", {{"bind", "1"}});
    Tag("flip");
    RunFrames(2);
  }
  // The characters that the scroll view's pages show.
  int64_t RenderedCharacters() {
    int64_t characters = 0;
    for (const CBackLog::CPage& page : engine->backlog->GetPages())
      if (page.renderedLayer) characters += page.renderedLayer->GetCharacterCount();
    return characters;
  }
  size_t PagesShowingText() {
    size_t pages = 0;
    for (const CBackLog::CPage& page : engine->backlog->GetPages())
      pages += page.renderedLayer && page.renderedLayer->GetCharacterCount() > 0;
    return pages;
  }
  static size_t CountWith(const Lines& log, const std::string& part) {
    size_t count = 0;
    for (const std::string& line : log) count += line.find(part) != std::string::npos;
    return count;
  }
  // What a view of the case shows: some text and no more than the budget.
  void ExpectWithinTheBudget(int64_t characters) {
    EXPECT_GT(characters, 0);
    EXPECT_LE(characters * kCharacterWeight, kLimit);
  }
};

// The save's queue binds the view; the game's own blocks bind it and its backlog screen
// opens the page view on the same pages; the player's own save made after them, loaded
// again, is bound by the game. Each view shows what fits the budget, each load logs it
// once, and memory stays near the budget where every page would have made its text.
TEST_F(ForeignBacklogPagesTest, EveryViewOfThePagesStaysWithinTheLoadsBudget) {
  ASSERT_TRUE(test::AllocationMeter::Available());
  StartTheGame();
  WriteCase("bound.dat", true);
  WriteCase("waiting.dat", false);
  {
    SCOPED_TRACE("the save's own block binds the view");
    test::AllocationMeter meter;
    const Lines log = LoadAndRun("bound.dat");
    EXPECT_EQ(CountWith(log, kPastBound), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(CountWith(log, std::string("bound.dat: [print] ") + kPastBound), 1u);
    ASSERT_GE(engine->backlog->GetFirstPage(), 0);
    ExpectWithinTheBudget(RenderedCharacters());
    EXPECT_LE(meter.PeakBytes(), kLimit + kPeakBeyondTheText);
    // The sizes it brought are the screen's at most.
    const CBackLog::Box& box = engine->backlog->GetPages()[0].box;
    EXPECT_LE(box.max_corner().x(), kScreenWidth);
    EXPECT_GT(box.max_corner().x(), 100.0f);
    const CTextLayer::CProperty& current = engine->stage->currentMessageLayer->GetProperty();
    EXPECT_EQ(current.width, kScreenWidth);
    EXPECT_EQ(current.height, kScreenHeight);
    for (const CBackLog::PropertyStack& stack : engine->backlog->GetPageProperties())
      for (const CFontProperty& property : stack) EXPECT_LE(property.width, kScreenWidth);
  }
  {
    SCOPED_TRACE("the game's own blocks bind the view");
    test::AllocationMeter meter;
    EXPECT_EQ(LoadAndRun("waiting.dat"), Lines{});
    BindTheView();
    const Lines log = Log();
    EXPECT_EQ(CountWith(log, kPastBound), 1u) << ::testing::PrintToString(log);
    ExpectWithinTheBudget(RenderedCharacters());
    EXPECT_LE(meter.PeakBytes(), kLimit + kPeakBeyondTheText);
  }
  {
    SCOPED_TRACE("the game's backlog screen shows a page");
    Tag("backloglayer", {{"bind", "0"}});
    ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
    test::AllocationMeter meter;
    engine->backlogRequested = true;
    RunFrames(1);
    ASSERT_EQ(engine->GetStatus(), CVelmora::BACKLOG);
    const std::shared_ptr<CLinkableTextLayer>& shown = engine->backlog->GetDisplayLayer();
    ASSERT_TRUE(shown);
    ExpectWithinTheBudget(shown->GetCharacterCount());
    EXPECT_LE(shown->GetProperty().width, kScreenWidth);
    EXPECT_LE(meter.PeakBytes(), kLimit + kPeakBeyondTheText);
    engine->backlog->Close();
    engine->SetState(CVelmora::CLICK_WAIT);
    Log();
  }
  {
    SCOPED_TRACE("the player's own save made after it, loaded again");
    Tag("save", {{"file", "own.dat"}});
    test::AllocationMeter meter;
    EXPECT_EQ(LoadAndRun("own.dat"), Lines{});
    BindTheView();
    const Lines log = Log();
    EXPECT_EQ(CountWith(log, std::string("own.dat: [print] ") + kPastBound), 1u)
        << ::testing::PrintToString(log);
    ExpectWithinTheBudget(RenderedCharacters());
    EXPECT_LE(meter.PeakBytes(), kLimit + kPeakBeyondTheText);
  }
}

// An ordinary save from elsewhere: five pages of a line each, its queue binding the
// view with margins. The view draws as the game's own pages draw (the screen as the
// layout puts the glyphs) by each renderer, logs nothing, and holds far less than its
// bound.
class ForeignBacklogPagesPictures : public test::OnBothRenderers<ForeignBacklogPagesTest> {};

TEST_P(ForeignBacklogPagesPictures, AnOrdinaryViewDrawsAsBefore) {
  Set("ini.Width", 64);
  Set("ini.Height", 48);
  Run(test::kBlackScreen + "[rp backlog=0]" + test::kA + "[rp]" + test::kI + "[rp]" + test::kU + "[rp]" +
      test::kE + "[rp]" + test::kO + "[rp][@][stop]\n");
  Log();
  WriteAlteredSave("ordinary.dat", [](CVelmora& e) {
    e.caret.queue.push_back(CScriptBlock(
        "backloglayer", 0,
        {{"bind", "1"}, {"set_margin_top", "2"}, {"set_margin_middle", "3"}, {"set_margin_bottom", "4"}}));
    e.caret.queue.push_back(CScriptBlock("flip", 0));
    e.SetState(CVelmora::RUNNING);
  });
  EXPECT_EQ(LoadAndRun("ordinary.dat", ISurface::MAX_BYTES), Lines{});
  EXPECT_EQ(engine->backlog->GetScrollMinimum(), -58);
  EXPECT_EQ(engine->backlog->GetFirstPage(), 2);
  EXPECT_EQ(engine->backlog->GetLastPage(), 4);
  // Pages at 2, 22, 42, 62 and 82 of a content of 106, its end at the screen's bottom.
  ExpectScreen({{test::kE, 2, 62 + 6 - 58}, {test::kO, 2, 82 + 6 - 58}}, 64, 48);
  EXPECT_GT(engine->backlog->GetForeignTextHeld(), 0);
  EXPECT_LT(engine->backlog->GetForeignTextHeld(), engine->backlog->GetForeignTextBound() / 10);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ForeignBacklogPagesPictures, test::BothRenderers(), test::RendererName);

// What a page holds goes back when it leaves the view: the views of the same pages,
// opened and closed again and again, show the same text each time; and all pages from
// elsewhere in view together stay within the view's bound, which is less than the
// load's budget here.
TEST_F(ForeignBacklogPagesTest, TheViewHoldsItsBoundWhileOpenAndGivesItBack) {
  StartTheGame();
  WriteCase("waiting.dat", false);
  EXPECT_EQ(LoadAndRun("waiting.dat"), Lines{});
  engine->backlog->SetForeignTextBound(kLimit / 4);
  CReplayBudget& pixels =
      engine->foreignLoads.Find(engine->saveData->pageBlocks[""].front().foreignLoad).Media().pixels;
  const int64_t usedBefore = pixels.Used();
  int64_t first = -1;
  for (int opening = 0; opening < 5; ++opening) {
    SCOPED_TRACE(opening);
    BindTheView();
    EXPECT_EQ(CountWith(Log(), kPastBound), opening == 0 ? 1u : 0u);
    const int64_t characters = RenderedCharacters();
    EXPECT_GT(characters, 0);
    EXPECT_LE(engine->backlog->GetForeignTextHeld(), kLimit / 4);
    EXPECT_LE(characters * kCharacterWeight, kLimit / 4);
    if (first < 0) first = characters;
    EXPECT_EQ(characters, first);
    Tag("backloglayer", {{"bind", "0"}});
    EXPECT_EQ(engine->backlog->GetForeignTextHeld(), 0);
    // The glyph page stays the load's while it lives; the text's own bytes went back.
    EXPECT_LE(pixels.Used(), usedBefore + kMiB);
  }
}

// A request to end the program while the view lays the pages out: the page being
// rendered stops at its next check (a print every 256 characters, a page every 256
// blocks), and no further page is rendered in that update.
TEST_F(ForeignBacklogPagesTest, ARequestToEndStopsTheRenderingOfPages) {
  StartTheGame();
  WriteAlteredSave("many.dat", [](CVelmora& e) {
    e.saveData->layerRecords.clear();
    e.saveData->pageBlocks.clear();
    CTextLayer& layer = *e.stage->currentMessageLayer;
    e.backlog->Clear();
    for (int page = 0; page + 1 < kPages; ++page)
      e.backlog->Record(layer, {}, {CScriptBlock("print", 0, {{"data", Text(100)}})}, true, "");
    // The newest page: a print of one character at a time.
    std::vector<CScriptBlock> singles(1000, CScriptBlock("print", 0, {{"data", test::kA}}));
    e.backlog->Record(layer, {}, singles, true, "");
  });
  EXPECT_EQ(LoadAndRun("many.dat", ISurface::MAX_BYTES), Lines{});
  Tag("backloglayer", {{"bind", "1"}});
  Tag("flip");
  platform::PostQuitMessage(0);
  RunFrames(1);
  platform::DiscardPendingMessages();
  EXPECT_EQ(PagesShowingText(), 1u);
  EXPECT_LT(RenderedCharacters(), 256);
  // Once the request is gone, the view renders the rest.
  RunFrames(1);
  EXPECT_EQ(PagesShowingText(), static_cast<size_t>(kPages));
}

}  // namespace
}  // namespace velmora::foreign_backlog_pages
