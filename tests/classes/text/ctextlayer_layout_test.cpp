// Pages typeset with the cell-edge test font, compared pixel for pixel with pictures
// built from where the layout rules put each glyph.
//
// The test property (text_page.h): text area at (2, 3), text size 8 (full-width cells
// 8 wide, ASCII 4), ruby size 4, 1 pixel above the ruby, 1 between ruby and text, 2
// below, kerning 1. So a block is 4 + 1 + 1 + 8 + 2 = 16 tall, its text row starts 6
// below its top and its ruby row 1 below; a full-width character advances 9, an ASCII
// letter 5, a ruby character 4.
#include <gtest/gtest.h>

#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "tests/classes/text/text_page.h"

namespace velmora::test {
namespace {

class CTextLayerLayoutTest : public TextPageTest {};

TEST_F(CTextLayerLayoutTest, MarginsLineHeightsAdvancesAndKerning) {
  auto layer = MakeLayer(40, 48);
  // "ab" is one word; the comma and "c" are units of their own.
  EXPECT_EQ(layer->Print((kA + kI + kU + "\nab,c").c_str()), 7);
  EXPECT_EQ(layer->GetTextWidth(), 27);
  EXPECT_EQ(layer->GetTextHeight(), 32);
  ExpectPage(*layer,
             {{kA, 2, 9},
              {kI, 11, 9},
              {kU, 20, 9},  // line 0 at y 3, text row 6 lower
              {"a", 2, 25},
              {"b", 7, 25},
              {",", 12, 25},
              {"c", 17, 25}},
             48, 48);
}

TEST_F(CTextLayerLayoutTest, RubyWiderAndNarrowerThanItsBase) {
  auto layer = MakeLayer(64, 16);
  // Ruby wider: the block is the ruby's 12; the base spreads with gaps of (12 - 8) / 2.
  EXPECT_EQ(layer->AddText(kKan, kKa + kN + kJi), 4);
  // Ruby narrower: over the base's 17 (its last kerning left out) the ruby stands at
  // floor((17 - 4) / 2).
  layer->AddText(kKan + kZi, kKa);
  // Equal once the last kerning is left out: both rows from 0, the block as wide as the
  // text with its kerning.
  layer->AddText(kKan, kKa + kNa);
  // With ruby kerning 1 the ruby is 15 wide (14 net) and the base stands at 3.
  layer->GetProperty().rubykerning = 1;
  layer->AddText(kKan, kKa + kN + kJi);
  ExpectPage(*layer,
             {{kKan, 4, 9},
              {kKa, 2, 4, 4},
              {kN, 6, 4, 4},
              {kJi, 10, 4, 4},  // block 0: 12 wide
              {kKan, 14, 9},
              {kZi, 23, 9},
              {kKa, 20, 4, 4},  // block 1 at 12: 18 wide
              {kKan, 32, 9},
              {kKa, 32, 4, 4},
              {kNa, 36, 4, 4},  // block 2 at 30: 9 wide
              {kKan, 44, 9},
              {kKa, 41, 4, 4},
              {kN, 46, 4, 4},
              {kJi, 51, 4, 4}},  // block 3 at 39
             64, 24);
}

TEST_F(CTextLayerLayoutTest, ClosingMarksHangOrPullTheLastCharacterDown) {
  struct Case {
    const char* name;
    bool hung;
    int32_t width;
    std::string text;
    std::vector<PlacedGlyph> glyphs;
  };
  const Case cases[] = {
      {"hanging past the edge",
       true,
       36,
       kA + kI + kU + kE + kMaru,
       {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kE, 29, 9}, {kMaru, 38, 9}}},
      {"without hanging the last character comes down",
       false,
       36,
       kA + kI + kU + kE + kMaru,
       {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kE, 2, 25}, {kMaru, 11, 25}}},
      {"a chain of closing marks comes down with the last character",
       false,
       36,
       kA + kI + kU + kMaru + kClose,
       {{kA, 2, 9}, {kI, 11, 9}, {kU, 2, 25}, {kMaru, 11, 25}, {kClose, 20, 25}}},
      {"a single block stays: the mark begins the line", false, 9, kA + kMaru, {{kA, 2, 9}, {kMaru, 2, 25}}},
      {"after a line feed nothing is tested", false, 36, kA + "\n" + kMaru, {{kA, 2, 9}, {kMaru, 2, 25}}},
      {"an opening mark goes down with what follows",
       true,
       36,
       kA + kI + kU + kOpen + kE,
       {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kOpen, 2, 25}, {kE, 11, 25}}},
      {"a line of opening marks keeps one",
       true,
       36,
       kOpen + kOpen + kOpen + kOpen + kA,
       {{kOpen, 2, 9}, {kOpen, 2, 25}, {kOpen, 11, 25}, {kOpen, 20, 25}, {kA, 29, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(c.width, 48);
    layer->GetProperty().hung = c.hung;
    EXPECT_EQ(layer->Print(c.text.c_str()), static_cast<int32_t>(c.glyphs.size()));
    ExpectPage(*layer, c.glyphs, 48, 40);
  }
}

TEST_F(CTextLayerLayoutTest, ScriptSetsReplaceTheBuiltInOnes) {
  auto layer = MakeLayer(36, 48);
  layer->GetProperty().hung = false;
  layer->SetProhibitChars({kO}, {});
  // The full stop may now begin a line; "o" may not, so "u" comes down with it.
  layer->Print((kA + kI + kU + kE + kMaru + kA + kI + kU + kO).c_str());
  ExpectPage(*layer,
             {{kA, 2, 9},
              {kI, 11, 9},
              {kU, 20, 9},
              {kE, 29, 9},  //
              {kMaru, 2, 25},
              {kA, 11, 25},
              {kI, 20, 25},  //
              {kU, 2, 41},
              {kO, 11, 41}},
             48, 56);
  // A new encoding brings the built-in sets back.
  layer->SetEncoding(0);
  layer->Clear();
  layer->Print((kA + kI + kU + kE + kMaru).c_str());
  ExpectPage(*layer, {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kE, 2, 25}, {kMaru, 11, 25}}, 48, 40);
}

TEST_F(CTextLayerLayoutTest, IndentsOpenAfterTheBracketAndCloseWithItsPartner) {
  auto layer = MakeLayer(36, 64);
  layer->SetIndent({{kOpen, kClose}}, false);
  layer->Print((kA + kOpen + kI + kU + kE + kO + kKa + kClose + kKi).c_str());
  ExpectPage(*layer,
             {{kA, 2, 9},
              {kOpen, 11, 9},
              {kI, 20, 9},
              {kU, 29, 9},  // the indent starts at 18
              {kE, 20, 25},
              {kO, 29, 25},  //
              {kKa, 20, 41},
              {kClose, 29, 41},  // the closing mark ends it
              {kKi, 2, 57}},
             48, 72);
}

TEST_F(CTextLayerLayoutTest, WithoutNestingABracketInsideOpensNoSecondIndent) {
  auto layer = MakeLayer(36, 48);
  layer->SetIndent({{kOpen, kClose}}, false);
  layer->Print((kOpen + kA + kOpen + kI + kU + kClose + kE + kClose + kO).c_str());
  ExpectPage(*layer,
             {{kOpen, 2, 9},
              {kA, 11, 9},
              {kOpen, 20, 9},
              {kI, 29, 9},  // one indent, at 9
              {kU, 11, 25},
              {kClose, 20, 25},
              {kE, 29, 25},
              {kClose, 38, 25},  // no indent left: the second closing mark hangs
              {kO, 2, 41}},
             48, 56);
}

TEST_F(CTextLayerLayoutTest, LeftCentredRightAndEqualizedLines) {
  struct Case {
    int32_t align;
    std::vector<PlacedGlyph> glyphs;
  };
  const Case cases[] = {
      {CTextProperty::ALIGN_LEFT, {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {"a", 2, 25}, {"b", 7, 25}}},
      // (40 - 27) / 2 = 6 and (40 - 10) / 2 = 15.
      {CTextProperty::ALIGN_CENTER, {{kA, 8, 9}, {kI, 17, 9}, {kU, 26, 9}, {"a", 17, 25}, {"b", 22, 25}}},
      {CTextProperty::ALIGN_RIGHT, {{kA, 15, 9}, {kI, 24, 9}, {kU, 33, 9}, {"a", 32, 25}, {"b", 37, 25}}},
      // Gaps of 6.5 between three blocks: 0, 15, 31; a line of one block stays left.
      {CTextProperty::ALIGN_EQUALIZE, {{kA, 2, 9}, {kI, 17, 9}, {kU, 33, 9}, {"a", 2, 25}, {"b", 7, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    auto layer = MakeLayer(40, 32);
    layer->GetProperty().align = c.align;
    layer->Print((kA + kI + kU + "\nab").c_str());
    ExpectPage(*layer, c.glyphs, 48, 40);
  }
}

TEST_F(CTextLayerLayoutTest, VerticalLinesTurnAboutTheTextAreasCorner) {
  auto layer = MakeLayer(40, 40);
  layer->GetProperty().left = 40;
  layer->GetProperty().vertical = true;
  layer->Print((kA + kI + "\n" + kU).c_str());
  // A line turns a quarter clockwise about (40, 3): its text row, 6 to 14 below the
  // line's top, lands 6 to 14 left of x 40; the next line lies 16 further left.
  ExpectPage(*layer, {{kA, 26, 3, 8, true}, {kI, 26, 12, 8, true}, {kU, 10, 3, 8, true}}, 48, 24);
}

TEST_F(CTextLayerLayoutTest, AFullPageStopsAtTheUnitThatDidNotFit) {
  auto layer = MakeLayer(36, 32);
  const std::string text = kA + kI + kU + kE + kO + kKa + kKi + kKu + kKe + kKo;
  const char* rest = nullptr;
  EXPECT_EQ(layer->Print(text.c_str(), &rest), -2);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(std::string(rest), kKe + kKo);
  EXPECT_EQ(layer->GetCharacterCount(), 8);
  ExpectPage(*layer, FullWidthLinesOfFour({kA, kI, kU, kE, kO, kKa, kKi, kKu}), 48, 40);
  layer->Clear();
  EXPECT_EQ(layer->Print(rest), 2);
  ExpectPage(*layer, {{kKe, 2, 9}, {kKo, 11, 9}}, 48, 40);
}

// The blocks on each line of the page.
std::vector<size_t> BlocksPerLine(const CTextLayer& layer) {
  std::vector<size_t> counts;
  for (const auto& line : layer.GetLines()) counts.push_back(line->GetBlocks().size());
  return counts;
}

// Opening marks go down with the next block only when they and it stand on the next
// line, each where it lands: a narrowed text area, a negative kerning (a block of
// negative width) or lines without height must not break line after line for ever.
TEST_F(CTextLayerLayoutTest, OpeningMarksGoDownOnlyWhereTheyAndTheNextBlockStand) {
  {
    SCOPED_TRACE("a mark wider than the narrowed area, hidden by a negative kerning");
    auto layer = MakeLayer(32, 200);
    CTextLayer::CProperty& p = layer->GetProperty();
    p.rubysize = 0;
    p.kerning = 0;
    EXPECT_EQ(layer->Print((kA + kOpen).c_str()), 2);
    p.kerning = -20;  // the next mark is a block 12 pixels wide to the left
    EXPECT_EQ(layer->Print(kOpen.c_str()), 3);
    p.size = 4;
    p.kerning = 0;
    p.width = 6;
    EXPECT_EQ(layer->Print(kU.c_str()), 4);
    EXPECT_EQ(BlocksPerLine(*layer), (std::vector<size_t>{3, 1}));
  }
  {
    SCOPED_TRACE("a line of opening marks in an indent, on lines of no height");
    auto layer = MakeLayer(32, 100);
    CTextLayer::CProperty& p = layer->GetProperty();
    p.rubysize = p.spacetop = p.spacebottom = 0;
    p.spacemiddle = -8;
    p.kerning = 0;
    layer->SetIndent({{kOpen, kClose}}, false);
    EXPECT_EQ(layer->Print((kOpen + kOpen + kOpen + kOpen + kOpen).c_str()), 5);
    // The last mark starts the next line at the indent, after its empty block.
    EXPECT_EQ(BlocksPerLine(*layer), (std::vector<size_t>{4, 2}));
  }
}

TEST_F(CTextLayerLayoutTest, AnEmptyLineIsAsTallAsALineOfOneBlock) {
  auto layer = MakeLayer(36, 64);
  layer->Print((kA + "\n\n" + kI).c_str());
  EXPECT_EQ(layer->GetTextHeight(), 48);
  ExpectPage(*layer, {{kA, 2, 9}, {kI, 2, 41}}, 48, 56);
}

TEST_F(CTextLayerLayoutTest, TheClickWaitMarkFollowsTheTextOrStartsTheNextLine) {
  struct Case {
    const char* name;
    bool hung;
    std::string text;
    PlacedGlyph mark;
  };
  const Case cases[] = {
      {"after the last block", false, kA + kI, {"", 20, 3, 3}},
      {"a full line without hanging: below the first block", false, kA + kI + kU + kE, {"", 2, 19, 3}},
      {"a full line with hanging: past the edge", true, kA + kI + kU + kE, {"", 38, 3, 3}},
      {"an empty line: at its start", true, kA + "\n", {"", 2, 19, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(36, 48);
    layer->GetProperty().hung = c.hung;
    layer->Print(c.text.c_str());
    layer->SetGlyph(MakeMark());
    std::vector<PlacedGlyph> glyphs;
    int32_t x = 2;
    for (const std::string* s : {&kA, &kI, &kU, &kE}) {
      if (c.text.find(*s) == std::string::npos) continue;
      glyphs.push_back({*s, x, 9});
      x += 9;
    }
    glyphs.push_back(c.mark);
    ExpectPage(*layer, glyphs, 48, 40);
    // Removing the mark takes it off the page.
    layer->SetGlyph(nullptr);
    glyphs.pop_back();
    ExpectPage(*layer, glyphs, 48, 40);
  }
}

}  // namespace
}  // namespace velmora::test
