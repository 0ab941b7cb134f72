// Typesetting rules that show in the page's structure, and the faults the layer guards
// against: text that would be lost, pages that could never be filled, and printing
// from inside another print.
#include "classes/text/ctextlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "classes/font/crenderedfont.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/text/ctextline.h"
#include "tests/classes/text/text_page.h"

namespace velmora::test {
namespace {

class CTextLayerTest : public TextPageTest {};

// Prints into another layer while each of its own characters is made, as a callback
// inside the typesetting could.
class PrintingLayer : public CLinkableTextLayer {
 public:
  using CLinkableTextLayer::CLinkableTextLayer;
  CTextLayer* other = nullptr;

 protected:
  CharPtr CreateChar(uint16_t code, bool ruby) override {
    if (other) other->Print("xyz");
    return CLinkableTextLayer::CreateChar(code, ruby);
  }
};

TEST_F(CTextLayerTest, APrintInsideAnotherPrintLeavesItsTextAlone) {
  auto inner = MakeLayer(200, 48);
  std::vector<std::shared_ptr<CFont>> fonts = {std::make_shared<CRenderedFont>(&loaders_, &files_)};
  auto outer = std::make_shared<PrintingLayer>(std::make_shared<CFontRenderer>(std::move(fonts), &surfaces_),
                                               &layers_, &surfaces_);
  outer->GetProperty() = inner->GetProperty();
  outer->GetProperty().width = 40;
  outer->other = inner.get();
  EXPECT_EQ(outer->Print("ab,c"), 4);
  ExpectPage(*outer, {{"a", 2, 9}, {"b", 7, 9}, {",", 12, 9}, {"c", 17, 9}}, 48, 24);
  EXPECT_EQ(inner->GetCharacterCount(), 12);
}

TEST_F(CTextLayerTest, UnitsThatCanNeverFitAreRefusedWithoutPrintingAnything) {
  auto layer = MakeLayer(36, 48);
  const char* rest = nullptr;
  // Wider than the text area: a word is never broken.
  std::string text = kA + "abcdefgh";
  EXPECT_EQ(layer->Print(text.c_str(), &rest), -1);
  EXPECT_EQ(rest, text.c_str() + 2);
  EXPECT_EQ(layer->GetCharacterCount(), 1);
  // Taller than the text area: it would overflow every page, so it is refused as well
  // instead of filling the page for ever.
  layer->Clear();
  layer->GetProperty().height = 15;
  text = kA;
  EXPECT_EQ(layer->Print(text.c_str(), &rest), -1);
  EXPECT_EQ(rest, text.c_str());
  EXPECT_EQ(layer->AddText(kKan, kKa), -1);
  EXPECT_EQ(layer->GetCharacterCount(), 0);
  EXPECT_EQ(layer->GetLines().size(), 1u);
  EXPECT_TRUE(layer->GetLines()[0]->GetBlocks().empty());
  layer->GetProperty().height = 16;
  EXPECT_EQ(layer->Print(text.c_str()), 1);
}

TEST_F(CTextLayerTest, AnOpeningMarkThatCannotGoDownWithTheNextCharacterStaysOnItsPage) {
  auto layer = MakeLayer(36, 32);
  const std::string text = kA + kI + kU + kE + kO + kKa + kKi + kOpen + kKu;
  const char* rest = nullptr;
  EXPECT_EQ(layer->Print(text.c_str(), &rest), -2);
  EXPECT_EQ(std::string(rest), kKu);
  // Nothing printed was dropped: the page keeps all eight, the opening mark at the end
  // of the last line, and the rest begins the next page.
  EXPECT_EQ(layer->GetCharacterCount(), 8);
  ExpectPage(*layer, FullWidthLinesOfFour({kA, kI, kU, kE, kO, kKa, kKi, kOpen}), 48, 40);
}

TEST_F(CTextLayerTest, OpeningMarksThatCouldNotStandBesideTheIndentStayOnTheirLine) {
  auto layer = MakeLayer(36, 32);
  layer->SetIndent({{kOpen, kClose}}, false);
  // The indent opens at 24; the two opening marks could not go down together beside it,
  // so they end the line and the next character begins the indented line.
  EXPECT_EQ(layer->Print(("abc" + kOpen + "(" + kA).c_str()), 6);
  ExpectPage(*layer, {{"a", 2, 9}, {"b", 7, 9}, {"c", 12, 9}, {kOpen, 17, 9}, {"(", 26, 9}, {kA, 26, 25}}, 48,
             40);
}

TEST_F(CTextLayerTest, AnIndentThatLeavesNoRoomClosesInsteadOfFillingEveryPage) {
  auto layer = MakeLayer(36, 16);
  layer->SetIndent({{kOpen, kClose}}, false);
  EXPECT_EQ(layer->Print((kA + kI + kU + kOpen).c_str()), 4);
  // The indent, at the right edge, survives the page; the next character cannot stand
  // after it, so it closes and the character begins the line.
  layer->Clear();
  EXPECT_EQ(layer->Print(kE.c_str()), 1);
  ExpectPage(*layer, {{kE, 2, 9}}, 48, 24);
  layer->Clear();
  EXPECT_EQ(layer->Print(kO.c_str()), 1);
  ExpectPage(*layer, {{kO, 2, 9}}, 48, 24);
}

TEST_F(CTextLayerTest, TheOpenIndentSurvivesAPageClear) {
  auto layer = MakeLayer(36, 48);
  layer->SetIndent({{kOpen, kClose}}, false);
  layer->Print((kOpen + kA).c_str());
  layer->Clear();
  layer->Print((kI + kClose + kU).c_str());
  ExpectPage(*layer, {{kI, 11, 9}, {kClose, 20, 9}, {kU, 29, 9}}, 48, 24);
}

TEST_F(CTextLayerTest, OutlinesFollowTheLinesOfThePage) {
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + "\n" + kI).c_str());
  IDisplayObject::PolygonList outlines;
  layer->GetPolygons(CMatrix2D(), outlines, false);
  // Per block its box, then its glyph's outline.
  ASSERT_EQ(outlines.size(), 4u);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const auto& polygon : outlines) {
    for (const auto& point : polygon.outer()) {
      minX = std::min(minX, point.x());
      minY = std::min(minY, point.y());
      maxX = std::max(maxX, point.x());
      maxY = std::max(maxY, point.y());
    }
  }
  EXPECT_FLOAT_EQ(minX, 2.0f);
  EXPECT_FLOAT_EQ(minY, 3.0f);
  EXPECT_FLOAT_EQ(maxX, 11.0f);
  EXPECT_FLOAT_EQ(maxY, 35.0f);                        // the second line's block ends 32 below the top
  EXPECT_FLOAT_EQ(outlines[3].outer()[0].y(), 25.0f);  // its glyph
}

TEST_F(CTextLayerTest, ACopyDrawsThePageAndGoesOnOnItsOwn) {
  auto layer = MakeLayer(36, 48);
  layer->Print((kA + kI).c_str());
  auto copy = std::dynamic_pointer_cast<CTextLayer>(layer->Clone(true));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetCharacterCount(), 2);
  copy->Print(kU.c_str());
  ExpectPage(*copy, {{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}}, 48, 24);
  ExpectPage(*layer, {{kA, 2, 9}, {kI, 11, 9}}, 48, 24);
  // A copy without the flag is an empty layer that prints nothing visible, safely.
  auto empty = std::dynamic_pointer_cast<CTextLayer>(layer->Clone(false));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Print("ab"), 2);
  ExpectPage(*empty, {}, 48, 24);
}

TEST_F(CTextLayerTest, AnchorCentreFollowsTheAlignment) {
  const struct {
    int32_t align;
    int32_t anchorX;
  } cases[] = {
      {CTextProperty::ALIGN_LEFT, 13}, {CTextProperty::ALIGN_CENTER, 20}, {CTextProperty::ALIGN_RIGHT, 27}};
  for (const auto& c : cases) {
    auto layer = MakeLayer(40, 48);
    layer->GetProperty().align = c.align;
    layer->Print((kA + kI + kU + "\n" + kA).c_str());
    layer->Arrange();
    // The widest line is 27: half of it from the left, the middle, or 27 / 2 from the
    // right edge; half the page's 32 down.
    EXPECT_EQ(layer->GetProperty().entireanchorx, c.anchorX) << c.align;
    EXPECT_EQ(layer->GetProperty().entireanchory, 16);
  }
}

TEST_F(CTextLayerTest, EncodingsSplitAndMeasureTheirOwnCharacters) {
  auto layer = MakeLayer(200, 48);
  layer->SetEncoding(2);
  // A UTF-8 character is one unit and one character, even with no glyph in the font.
  EXPECT_EQ(layer->Print("a\xe3\x81\x82"
                         "b"),
            3);
  ASSERT_EQ(layer->GetLines()[0]->GetBlocks().size(), 3u);
  EXPECT_EQ(layer->GetLines()[0]->GetBlocks()[1]->GetWidth(), 0);
  layer->Clear();
  layer->SetEncoding(1);
  EXPECT_EQ(layer->Print("\xb4\xc1"
                         "c"),
            2);
  EXPECT_EQ(layer->GetLines()[0]->GetBlocks().size(), 2u);
}

}  // namespace
}  // namespace velmora::test
