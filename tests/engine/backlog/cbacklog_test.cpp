// The backlog on the real engine with the test font: pages recorded by rp with their
// fonts, the 101-page limit, the page view opened by the engine and turned, the scroll
// view laid out in the layer tree, and the save format with damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/archive_bytes.h"

namespace velmora {
namespace {

using namespace test;

// The first page break gives the message layer the font stack that every kept page
// starts with.
const std::string kFirstPage = "[rp backlog=0]\n";

class BacklogTest : public TextEngineTest {
 protected:
  CBackLog& Backlog() { return *engine->backlog; }
  // Opens the page view at the next click wait, as the exec tag asks for it.
  void OpenPageView() {
    ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
    engine->backlogRequested = true;
    RunFrames(1);
    ASSERT_EQ(engine->GetStatus(), CVelmora::BACKLOG);
  }
};

TEST_F(BacklogTest, APageWithoutPrintedTextIsNotKept) {
  Run("[stop]\n");
  Backlog().Record(*engine->stage->currentMessageLayer, {}, {CScriptBlock("rt"), CScriptBlock("font")}, true,
                   "");
  EXPECT_TRUE(Backlog().GetPages().empty());
  EXPECT_TRUE(Backlog().GetPageBlocks().empty());
}

TEST_F(BacklogTest, TheHundredAndSecondPageDropsTheOldest) {
  Run(kFirstPage +
      "*top\n[var name=i data=$i+1][print data=$i][rp]\n[if estimate=$i<102]\n[jump label=top]\n[/if]\n"
      "[stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::STOP);
  ASSERT_EQ(Backlog().GetPages().size(), CBackLog::kMaxPages);
  EXPECT_EQ(Backlog().GetPageProperties().size(), CBackLog::kMaxPages);
  EXPECT_EQ(BacklogTags(0), (std::vector<std::string>{"print,data,2"}));
  EXPECT_EQ(BacklogTags(100), (std::vector<std::string>{"print,data,102"}));
  // The page's box is the size of its text: one line of blocks 16 tall.
  EXPECT_EQ(Backlog().GetPages()[0].GetHeight(), 17);
}

TEST_F(BacklogTest, WithoutFontsAPageKeepsNoFontTagsAndNoStack) {
  Run(kFirstPage + "[backloglayer includefont=0][font size=4]" + kA + "[/font][fontinit]" + kI +
      "[rp][stop]\n");
  ASSERT_EQ(Backlog().GetPages().size(), 1u);
  EXPECT_EQ(BacklogTags(0), (std::vector<std::string>{"print,data," + kA, "print,data," + kI}));
  EXPECT_TRUE(Backlog().GetPageProperties()[0].empty());
}

// The tests that compare the screen run on both renderers.
class BacklogPictures : public test::OnBothRenderers<BacklogTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, BacklogPictures, test::BothRenderers(), test::RendererName);

TEST_P(BacklogPictures, APageThatClosesFontsOfEarlierPagesStartsWithThemAndShowsEachLook) {
  // Page 1 opens two fonts (size 4; size 8 with kerning 3); page 2 closes both.
  Run("[fontdefault height=48][fontinit]" + kFirstPage + "[font size=4]" + kA + "[font size=8 kerning=3]" +
      kI + "[rp]" + kU + "[rt][/font]" + kE + "[rt][/font]" + kO + "[rp][@][stop]\n");
  ASSERT_EQ(Backlog().GetPages().size(), 2u);
  const CBackLog::PropertyStack& start = Backlog().GetPageProperties()[1];
  ASSERT_EQ(start.size(), 3u);
  EXPECT_EQ(start[0].size, 8);
  EXPECT_EQ(start[1].size, 4);
  EXPECT_EQ(start[2].kerning, 3);

  OpenPageView();
  // Lines 16, 12 and 16 tall: each text row 6 below its line's top.
  ExpectScreen({{kU, 2, 9}, {kE, 2, 25, 4}, {kO, 2, 37}});
}

TEST_P(BacklogPictures, AFontExcludedFromTheBacklogLeavesItsLookButKeepsItsPlaceOnTheStack) {
  Run(kFirstPage + "[font size=4 exclude_backlog=1]" + kA + "[font kerning=3]" + kI + kU + "[/font][/font]" +
      kE + "[rp][@][stop]\n");
  OpenPageView();
  // The excluded font changes nothing; the next one (kerning 3 over size 8) shows, and
  // the two ends pop both.
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {kU, 22, 9}, {kE, 33, 9}});
}

TEST_P(BacklogPictures, ThePageViewOpensOnTheNewestPageAndTurnsBothWays) {
  Run(kFirstPage + kA + "[rp]" + kI + "[rp]" + kU + "[rp][@][stop]\n");
  OpenPageView();
  EXPECT_EQ(Backlog().GetFirstPage(), 2);
  ExpectScreen({{kU, 2, 9}});
  // Newer on the newest page: the engine leaves the backlog.
  EXPECT_FALSE(Backlog().TurnPage(true, false));
  ExpectScreen({{kI, 2, 9}});
  EXPECT_FALSE(Backlog().TurnPage(true, false));
  EXPECT_FALSE(Backlog().TurnPage(true, false));  // on the oldest page nothing moves
  EXPECT_EQ(Backlog().GetFirstPage(), 0);
  ExpectScreen({{kA, 2, 9}});
  EXPECT_FALSE(Backlog().TurnPage(false, true));
  EXPECT_FALSE(Backlog().TurnPage(false, true));
  EXPECT_TRUE(Backlog().TurnPage(false, true));
  EXPECT_EQ(Backlog().GetFirstPage(), 2);

  Backlog().Close();
  EXPECT_EQ(Backlog().GetFirstPage(), -1);
  ExpectScreen({});
  EXPECT_TRUE(Backlog().TurnPage(true, false));  // no page view open
}

TEST_F(BacklogTest, OpeningWithoutAPageOrALayerOpensNothing) {
  Run("[@][stop]\n");
  engine->backlogRequested = true;
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_FALSE(engine->backlogRequested);
  Backlog().Record(*engine->stage->currentMessageLayer, {}, {CScriptBlock("print", "data", kA)}, true, "");
  EXPECT_TRUE(Backlog().Open(nullptr));
}

TEST_P(BacklogPictures, TheScrollViewShowsThePagesThatMeetTheScreenAndIsClampedToItsContent) {
  Set("ini.Width", 64);
  Set("ini.Height", 48);
  // Five pages of one line, each 17 tall (its box), 3 apart, 2 from the top: at 2, 22,
  // 42, 62 and 82 in a content of 106.
  Run(kBlackScreen + kFirstPage + kA + "[rp]" + kI + "[rp]" + kU + "[rp]" + kE + "[rp]" + kO +
      "[rp][backloglayer bind=1 set_margin_top=2 set_margin_middle=3 set_margin_bottom=4][flip][stop]\n");
  ASSERT_TRUE(engine->stage->root->Find("backlog") != nullptr);
  RunFrames(1);
  // The end of the content meets the bottom of the screen: 48 - 106.
  EXPECT_EQ(Backlog().GetScrollMinimum(), -58);
  EXPECT_EQ(Backlog().GetY(), -58);
  // The screen shows 58 to 105 of the content: the third page's box touches it.
  EXPECT_EQ(Backlog().GetFirstPage(), 2);
  EXPECT_EQ(Backlog().GetLastPage(), 4);
  // Pages start at the top of their text area: each text row 6 below the page.
  ExpectScreen({{kE, 2, 62 + 6 - 58}, {kO, 2, 82 + 6 - 58}}, 64, 48);

  // Scrolled far up: clamped at 0, and the last pages leave the range.
  Tag("lyprop", {{"id", "backlog"}, {"top", "500"}});
  RunFrames(1);
  EXPECT_EQ(Backlog().GetY(), 0);
  EXPECT_EQ(Backlog().GetFirstPage(), 0);
  EXPECT_EQ(Backlog().GetLastPage(), 2);
  ExpectScreen({{kA, 2, 8}, {kI, 2, 28}}, 64, 48);
  Tag("lyprop", {{"id", "backlog"}, {"top", "-500"}});
  EXPECT_EQ(Backlog().GetY(), -58);

  Tag("backloglayer", {{"get_page_size", "size"},
                       {"get_displayed_page_min", "min"},
                       {"get_displayed_page_max", "max"},
                       {"get_scroll_max", "scroll"},
                       {"page", "2"},
                       {"get_page_offset", "offset"}});
  EXPECT_EQ(engine->variables->GetInt("size"), 5);
  EXPECT_EQ(engine->variables->GetInt("min"), 0);
  EXPECT_EQ(engine->variables->GetInt("max"), 2);
  EXPECT_EQ(engine->variables->GetInt("scroll"), -58);
  EXPECT_EQ(engine->variables->GetInt("offset"), 42);
  // Clear is refused while the view shows pages.
  Tag("backloglayer", {{"clear", "1"}});
  EXPECT_EQ(Backlog().GetPages().size(), 5u);

  Tag("backloglayer", {{"bind", "0"}});
  EXPECT_EQ(Backlog().GetFirstPage(), -1);
  EXPECT_EQ(engine->stage->root->Find("backlog"), nullptr);
  Tag("backloglayer", {{"clear", "1"}, {"get_page_size", "size"}});
  EXPECT_TRUE(Backlog().GetPages().empty());
  EXPECT_EQ(engine->variables->GetInt("size"), 0);
  // Nothing to show: bind puts nothing into the tree.
  Tag("backloglayer", {{"bind", "1"}});
  EXPECT_EQ(engine->stage->root->Find("backlog"), nullptr);
}

// The game's own 101 pages of 50 lines each (a text area 40 wide and 4,000 tall), in a
// view whose bound for pages from elsewhere has no room for a character: none of them
// is weighed, every page in view shows all its text, and the screen shows the end of
// the newest page, and after scrolling the start of the oldest, where the layout puts
// them.
TEST_P(BacklogPictures, TheGamesOwnHundredAndOneLongPagesShowWholeWhateverTheBound) {
  Set("ini.Width", 64);
  Set("ini.Height", 48);
  const std::string cycle[] = {kA, kI, kU, kE, kO};
  constexpr int kCharacters = 200;
  std::string text;
  for (int i = 0; i < kCharacters; ++i) text += cycle[i % 5];
  Run(kBlackScreen + "[font height=4000]" + kFirstPage + "*top\n[var name=i data=$i+1]" + text +
      "[rp]\n[if estimate=$i<101]\n[jump label=top]\n[/if]\n[stop]\n");
  ASSERT_EQ(Backlog().GetPages().size(), CBackLog::kMaxPages);
  Backlog().SetForeignTextBound(0);
  Tag("backloglayer", {{"bind", "1"}});
  Tag("flip");
  RunFrames(1);
  EXPECT_EQ(Backlog().GetForeignTextHeld(), 0);
  // Where the glyphs of the pages in view stand on the screen.
  const auto shown = [&] {
    std::vector<ScreenGlyph> glyphs;
    EXPECT_GE(Backlog().GetFirstPage(), 0);
    for (int32_t page = Backlog().GetFirstPage(); page >= 0 && page <= Backlog().GetLastPage(); ++page) {
      const CBackLog::CPage& kept = Backlog().GetPages()[static_cast<size_t>(page)];
      EXPECT_TRUE(kept.renderedLayer);
      if (!kept.renderedLayer) continue;
      EXPECT_EQ(kept.renderedLayer->GetCharacterCount(), kCharacters);
      for (int i = 0; i < kCharacters; ++i) {
        const int32_t y = Backlog().GetY() + kept.offset + 6 + 16 * (i / 4);
        if (y > -8 && y < 48) glyphs.push_back({cycle[i % 5], 2 + 9 * (i % 4), y});
      }
    }
    return glyphs;
  };
  EXPECT_EQ(Backlog().GetLastPage(), 100);
  const std::vector<ScreenGlyph> end = shown();
  EXPECT_FALSE(end.empty());
  ExpectScreen(end, 64, 48);

  Tag("lyprop", {{"id", "backlog"}, {"top", "500"}});
  RunFrames(1);
  EXPECT_EQ(Backlog().GetFirstPage(), 0);
  const std::vector<ScreenGlyph> start = shown();
  EXPECT_EQ(start.size(), 12u);
  ExpectScreen(start, 64, 48);
}

TEST_P(BacklogPictures, AShortScrollViewDoesNotMoveAndAScaledAwayOneShowsNothing) {
  Run(kBlackScreen + kFirstPage + kA + "[rp][backloglayer bind=1][flip][stop]\n");
  RunFrames(1);
  EXPECT_GE(Backlog().GetScrollMinimum(), 0);
  Tag("lyprop", {{"id", "backlog"}, {"top", "-100"}});
  EXPECT_EQ(Backlog().GetY(), 0);
  ExpectScreen({{kA, 2, 6}});

  // A node scaled to nothing has no inverse: the view keeps its pages and lays out
  // nothing through it.
  Backlog().Close();
  Backlog().PrepareScroll();
  Tag("lyprop", {{"id", "backlog"}, {"xscale", "0"}});
  RunFrames(1);
  EXPECT_EQ(Backlog().GetFirstPage(), -1);
  ExpectScreen({});
}

TEST_F(BacklogTest, APageWhoseTextLaidOutNothingHasAFiniteBox) {
  Run(kFirstPage + "[stop]\n");
  // A print that lays nothing out: the page has no outline at all.
  Tag("print", {{"data", ""}});
  Tag("rp");
  ASSERT_EQ(Backlog().GetPages().size(), 1u);
  const CBackLog::Box& box = Backlog().GetPages()[0].box;
  EXPECT_EQ(box.max_corner().y(), 0.0f);
  EXPECT_EQ(Backlog().GetPages()[0].GetHeight(), 1);
  Tag("backloglayer", {{"bind", "1"}});
  Tag("flip");
  RunFrames(1);
  EXPECT_EQ(Backlog().GetFirstPage(), 0);
  EXPECT_EQ(Backlog().GetScrollMinimum(), 600 - 1);
}

// Saves and loads the backlog through the tagged-field archive.
std::vector<uint8_t> Saved(const CBackLog& backlog) {
  CSerializer out;
  backlog.Save(out);
  return test::ArchiveBytes(out.GetData());
}

// True when the archive was damaged or over a bound.
bool Load(CBackLog& backlog, const std::vector<uint8_t>& bytes) {
  CSerializer in;
  in.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  backlog.Load(in);
  return in.IsDamaged();
}

TEST_F(BacklogTest, ASavedBacklogComesBackWithItsPagesFontsAndTweenLists) {
  Run(kFirstPage +
      "[scetween mode=add type=backlog_up_out param=alpha diff=-255 time=300]"
      "[var name=s.backlog.annotation data=note][font size=4]" +
      kA + "[rp]" + kI + "[/font][rp][stop]\n");
  const std::vector<uint8_t> bytes = Saved(Backlog());
  CBackLog copy(engine.get());
  Load(copy, bytes);
  ASSERT_EQ(copy.GetPages().size(), 2u);
  EXPECT_EQ(copy.GetPages()[1].annotation, "note");
  EXPECT_EQ(copy.GetPages()[1].GetHeight(), Backlog().GetPages()[1].GetHeight());
  EXPECT_EQ(copy.GetPageBlocks(), Backlog().GetPageBlocks());
  ASSERT_EQ(copy.GetPageProperties()[1].size(), 2u);
  EXPECT_EQ(copy.GetPageProperties()[1][1].size, 4);
  ASSERT_EQ(copy.GetTweenList(true, true).size(), 1u);
  EXPECT_EQ(copy.GetTweenList(true, true)[0].duration, 300);
  EXPECT_TRUE(copy.GetTweenList(false, false).empty());
}

TEST_F(BacklogTest, ALoadedBacklogTrustsNoListLengthAndNoBox) {
  Run(kFirstPage + kA + "[rp]" + kI + "[rp]" + kU + "[rp][stop]\n");
  // An archive whose page lists disagree in length, with a box of NaN and infinity.
  CBackLog::Pages pages = Backlog().GetPages();
  pages[1].box.max_corner().y(std::numeric_limits<float>::quiet_NaN());
  pages[2].box.min_corner().y(-std::numeric_limits<float>::infinity());
  CBackLog::PageBlocks blocks = Backlog().GetPageBlocks();
  blocks.pop_back();
  CSerializer out;
  out.Write(pages, 7);
  out.Write(Backlog().GetPageProperties(), 1);
  out.Write(blocks, 2);

  CBackLog loaded(engine.get());
  Load(loaded, test::ArchiveBytes(out.GetData()));
  // Two whole pages: each page with its own blocks.
  ASSERT_EQ(loaded.GetPages().size(), 2u);
  ASSERT_EQ(loaded.GetPageBlocks().size(), 2u);
  EXPECT_EQ(loaded.GetPageProperties().size(), 2u);
  EXPECT_EQ(loaded.GetPageBlocks()[1], Backlog().GetPageBlocks()[1]);
  EXPECT_EQ(loaded.GetPages()[1].GetHeight(), 1);
  // No backlog keeps more pages than the limit: a list of more is not read at all, and
  // the archive is damaged. As many as the limit are read.
  for (const size_t count : {CBackLog::kMaxPages, CBackLog::kMaxPages + 1}) {
    SCOPED_TRACE(count);
    CBackLog::Pages many(count);
    CBackLog::PageProperties properties(count);
    CBackLog::PageBlocks manyBlocks(count, {CScriptBlock("print", "data", "x")});
    manyBlocks.back() = {CScriptBlock("print", "data", "last")};
    CSerializer big;
    big.Write(many, 7);
    big.Write(properties, 1);
    big.Write(manyBlocks, 2);
    CBackLog fresh(engine.get());
    const bool within = count == CBackLog::kMaxPages;
    EXPECT_EQ(Load(fresh, test::ArchiveBytes(big.GetData())), !within);
    ASSERT_EQ(fresh.GetPages().size(), within ? count : 0u);
    if (within) {
      EXPECT_EQ(fresh.GetPageBlocks().back()[0].params.at("data"), "last");
    }
  }
}

}  // namespace
}  // namespace velmora
