// Pages and fonts bounded whoever prints: a page holds at most its bounds of lines and
// characters and tells once a page of the text it dropped, and a page break shares the
// font stack rather than copying it. Below the bounds, pages are laid out as ever.
//
// The page (text_fixture.h): a line is 16 tall with its text row 6 below its top; a
// full-width character advances 9 (its glyph 8 wide, kerning 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/text/ctextline.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/allocation_meter.h"

namespace velmora {
namespace {

using namespace test;

const char kPastBounds[] =
    "1ページの行数が4096行または文字数が32768文字を超えるため、以降のテキストを表示しません。";

class TextBoundsTest : public TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    Set("SaveDataPath", game.Game());
    Set("GameDataPath", game.Game());
    Run("[stop]\n");
    Log();
  }
  CTextLayer& Layer() { return *engine->stage->currentMessageLayer; }
  int32_t Lines() { return static_cast<int32_t>(Layer().GetLines().size()); }
};

class TextBoundsPictures : public OnBothRenderers<TextBoundsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, TextBoundsPictures, BothRenderers(), RendererName);

// One print of more line feeds than a page holds lines, and one of more letters of a
// kerning that never fills a line than a page holds characters: each page stops at its
// bound, tells of it once, keeps in its record what it printed, and the next page holds
// as much again. Before, the page grew with every line feed and letter, and every frame
// walked them all.
TEST_F(TextBoundsTest, APrintPastThePagesBoundsStopsThereAndTellsOnceAPage) {
  const struct {
    const char* name;
    std::string text;
    int32_t lines;
    int32_t characters;
  } cases[] = {
      {"line feeds", std::string(CTextLayer::kMostLines + 1000, '\n'), CTextLayer::kMostLines, 0},
      {"letters of kerning -60", std::string(CTextLayer::kMostCharacters + 2000, 'a'), 1,
       CTextLayer::kMostCharacters - CTextLayer::kMostCharacters % 1023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tag("font", {{"size", "8"}, {"kerning", "-60"}, {"height", "480"}});
    Tag("print", {{"data", c.text}});
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Layer().GetCharacterCount(), c.characters);
    EXPECT_EQ(LogWith(kPastBounds).size(), 1u);
    // The record holds what was printed: a load writes the same page again.
    EXPECT_EQ(engine->saveData->pageBlocks[""].back().params.at("data").size(),
              static_cast<size_t>(c.lines == 1 ? c.characters : c.lines - 1));
    Tag("print", {{"data", c.text}});
    Tag("rt");
    EXPECT_TRUE(LogWith(kPastBounds).empty());
    EXPECT_EQ(Lines(), c.lines + (c.lines == 1 ? 1 : 0));
    RunFrames(1);
    engine->Draw();
    Tag("rp");
    // The next page holds as much again (the line feeds tell it soonest).
    if (c.lines > 1) {
      Tag("print", {{"data", c.text}});
      EXPECT_EQ(LogWith(kPastBounds).size(), 1u);
      EXPECT_EQ(Lines(), c.lines);
      Tag("rp");
    }
    Tag("/font");
  }
}

// A long print hears the request to end the program as it lays out its text, and ends
// there: the frame loop then ends the program.
TEST_F(TextBoundsTest, ALongPrintGivesWayToARequestToClose) {
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  Tag("print", {{"data", std::string(2000, '\n')}});
  platform::DiscardPendingMessages();
  EXPECT_EQ(Lines(), CTextLayer::kUnitsBetweenStopChecks);
  EXPECT_EQ(engine->saveData->pageBlocks[""].back().params.at("data").size(),
            static_cast<size_t>(CTextLayer::kUnitsBetweenStopChecks - 1));
  Tag("print", {{"data", std::string(2000, '\n')}});
  EXPECT_EQ(Lines(), CTextLayer::kUnitsBetweenStopChecks + 2000);
}

// A font opened many times, then as many page breaks: each break keeps the stack as the
// next page's start without copying its entries, so that it costs the same however many
// fonts are open. Before, each break copied the whole stack: N breaks of N fonts did N^2
// copies.
TEST_F(TextBoundsTest, APageBreakSharesTheFontStackHoweverDeepItIs) {
  const int32_t depth = 2000;
  for (int32_t i = 0; i < depth; ++i) Tag("font", {{"size", "20"}});
  const CFontStack& fonts = engine->fonts[""];
  ASSERT_EQ(fonts.size(), static_cast<size_t>(depth + 1));
  // A copy of the stack holds 2,001 properties of some 200 bytes each: 400 KB. A break
  // now and then holds more for the log's growth.
  int32_t costly = 0;
  for (int32_t i = 0; i < depth; ++i) {
    AllocationMeter meter;
    Tag("rp");
    costly += meter.PeakBytes() > 16 * 1024;
    const CFontStack& start = engine->saveData->pageStartProperties[""];
    ASSERT_EQ(start.size(), fonts.size());
    ASSERT_EQ(&start.back(), &fonts.back());
  }
  if (AllocationMeter::Available()) {
    EXPECT_LE(costly, depth / 100);
  }
}

// The game's own fonts across page breaks: each page starts from the stack that was open
// when it began, the backlog keeps as much of it as the page reaches back to, and a save
// loaded brings the look and the stack back.
TEST_F(TextBoundsTest, FontsOpenAcrossPageBreaksStartEachPageAsEver) {
  Tag("font", {{"size", "12"}});
  Tag("print", {{"data", kA}});
  Tag("rp");
  Tag("font", {{"size", "10"}});
  Tag("print", {{"data", kI}});
  Tag("/font");
  Tag("/font");
  Tag("print", {{"data", kU}});
  Tag("rp");
  Tag("font", {{"size", "6"}});
  Tag("print", {{"data", kE}});
  std::vector<int32_t> sizes;
  for (const CFontProperty& property : engine->saveData->pageStartProperties[""])
    sizes.push_back(property.size);
  EXPECT_EQ(sizes, (std::vector<int32_t>{8}));
  // The second page closed two fonts, one opened on the first page: it keeps the two
  // entries of the stack it began with.
  ASSERT_EQ(engine->backlog->GetPageProperties().size(), 2u);
  sizes.clear();
  for (const CFontProperty& property : engine->backlog->GetPageProperties()[1])
    sizes.push_back(property.size);
  EXPECT_EQ(sizes, (std::vector<int32_t>{8, 12}));
  Tag("save", {{"file", "fonts.dat"}});
  Tag("fontinit");
  Tag("rp");
  Tag("load", {{"file", "fonts.dat"}});
  EXPECT_EQ(Layer().GetProperty().size, 6);
  sizes.clear();
  for (const CFontProperty& property : engine->fonts[""]) sizes.push_back(property.size);
  EXPECT_EQ(sizes, (std::vector<int32_t>{8, 6}));
  EXPECT_EQ(Layer().GetCharacterCount(), 1);
}

// A long page of a tall text area with empty lines among its text: an empty line is as
// tall as a line of text, and the lines stand one under the other as ever.
TEST_P(TextBoundsPictures, ALongPageWithEmptyLinesIsLaidOutAsEver) {
  Tag("font", {{"height", "480"}, {"width", "60"}});
  std::string text;
  std::vector<ScreenGlyph> glyphs;
  const std::string row[] = {kA, kI, kU};
  for (int32_t line = 0; line < 28; ++line) {
    if (line % 3 == 1) {
      text += "\n";
      continue;
    }
    for (int32_t i = 0; i < 3; ++i) glyphs.push_back({row[i], 2 + 9 * i, 3 + 16 * line + 6});
    text += kA + kI + kU + "\n";
  }
  Tag("print", {{"data", text}});
  EXPECT_EQ(Lines(), 29);
  EXPECT_TRUE(LogWith("ページ").empty());
  ExpectScreen(glyphs, 64, 480);
}

// Negative kerning in an ordinary scene: the characters draw over one another, each
// where its advance puts it, and the line breaks where its width passes the area's.
TEST_P(TextBoundsPictures, NegativeKerningDrawsCharactersOverOneAnother) {
  Tag("font", {{"kerning", "-3"}});
  Tag("print", {{"data", kA + kI + kU + kE + kO + kKa + kKi + kKu + kKe}});
  // Each advances 8 - 3 = 5: eight fill the 40 of the area, the ninth goes below.
  std::vector<ScreenGlyph> glyphs;
  const std::string characters[] = {kA, kI, kU, kE, kO, kKa, kKi, kKu};
  for (int32_t i = 0; i < 8; ++i) glyphs.push_back({characters[i], 2 + 5 * i, 9});
  glyphs.push_back({kKe, 2, 25});
  ExpectScreen(glyphs);
}

}  // namespace
}  // namespace velmora
