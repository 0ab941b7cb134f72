// A page holds at most its bounds of lines and characters, a long layout gives way to
// its stop check, and what the text keeps is weighed by the pixel budget in force.
//
// The test property (text_page.h): text size 8, a block 16 tall, a full-width
// character advancing 9, an ASCII letter 5.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/graphics/ipixelbudget.h"
#include "classes/text/ctextline.h"
#include "classes/text/textkeeps.h"
#include "tests/classes/text/text_page.h"

namespace velmora::test {
namespace {

class CTextLayerBoundsTest : public TextPageTest {};

int32_t Lines(const CTextLayer& layer) {
  return static_cast<int32_t>(layer.GetLines().size());
}

// Line feeds start lines without asking whether the page is full, and blocks of negative
// kerning never fill a line: each is held to the page's bounds, the rest of the text
// dropped at the unit that would pass them. A new page holds as much again.
TEST_F(CTextLayerBoundsTest, LineFeedsAndCharactersStopAtThePagesBounds) {
  const struct {
    const char* name;
    std::string text;
    int32_t kerning;
    int32_t lines;
    int32_t characters;
    size_t printed;
  } cases[] = {
      {"line feeds", std::string(CTextLayer::kMostLines + 500, '\n'), 0, CTextLayer::kMostLines, 0,
       CTextLayer::kMostLines - 1},
      {"letters of negative kerning", std::string(CTextLayer::kMostCharacters + 300, 'a'), -60, 1,
       CTextLayer::kMostCharacters - CTextLayer::kMostCharacters % 1023,
       CTextLayer::kMostCharacters - CTextLayer::kMostCharacters % 1023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(40, 32);
    layer->GetProperty().kerning = c.kerning;
    const char* rest = nullptr;
    EXPECT_EQ(layer->Print(c.text.c_str(), &rest), CTextLayer::kPastPageBounds);
    EXPECT_EQ(static_cast<size_t>(rest - c.text.c_str()), c.printed);
    EXPECT_EQ(Lines(*layer), c.lines);
    EXPECT_EQ(layer->GetCharacterCount(), c.characters);
    // Told once a page.
    EXPECT_TRUE(layer->TakePastBoundsNotice());
    EXPECT_EQ(layer->Print(c.text.c_str()), CTextLayer::kPastPageBounds);
    EXPECT_FALSE(layer->TakePastBoundsNotice());
    EXPECT_EQ(layer->NewLine(), c.lines == 1 ? layer->GetCharacterCount() : CTextLayer::kPastPageBounds);
    layer->Clear();
    EXPECT_FALSE(layer->TakePastBoundsNotice());
    // The next page holds as much again (the line feeds tell it soonest).
    if (c.lines == 1) continue;
    EXPECT_EQ(layer->Print(c.text.c_str()), CTextLayer::kPastPageBounds);
    EXPECT_EQ(Lines(*layer), c.lines);
    EXPECT_TRUE(layer->TakePastBoundsNotice());
  }
}

// A ruby whose base collected a long text is one unit: it is counted before any of its
// characters is made.
TEST_F(CTextLayerBoundsTest, AUnitOfTooManyCharactersIsRefusedBeforeItIsMade) {
  auto layer = MakeLayer(40, 32);
  layer->GetProperty().kerning = -60;
  std::string base;
  for (int32_t i = 0; i <= CTextLayer::kMostCharacters; ++i) base += kA;
  EXPECT_EQ(layer->AddText(base, kKa), CTextLayer::kPastPageBounds);
  EXPECT_EQ(layer->GetCharacterCount(), 0);
  EXPECT_TRUE(layer->GetLines()[0]->GetBlocks().empty());
  EXPECT_EQ(layer->AddText(kA, kKa), 2);
}

// A long print asks its stop check after every kUnitsBetweenStopChecks units, and ends
// at once when it says so.
TEST_F(CTextLayerBoundsTest, ALongPrintGivesWayToItsStopCheck) {
  auto layer = MakeLayer(40, 32);
  int asked = 0;
  layer->SetStopCheck([&asked] { return ++asked == 3; });
  const std::string text(CTextLayer::kMostLines - 1, '\n');
  const char* rest = nullptr;
  EXPECT_EQ(layer->Print(text.c_str(), &rest), CTextLayer::kStopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(rest - text.c_str(), 3 * CTextLayer::kUnitsBetweenStopChecks - 1);
  EXPECT_EQ(Lines(*layer), 3 * CTextLayer::kUnitsBetweenStopChecks);
  // A copy asks the same check; without one nothing is asked.
  auto copy = std::dynamic_pointer_cast<CTextLayer>(layer->Clone(true));
  copy->Clear();
  asked = 2;
  EXPECT_EQ(copy->Print(text.c_str()), CTextLayer::kStopped);
  layer->SetStopCheck(nullptr);
  layer->Clear();
  EXPECT_EQ(layer->Print(text.c_str()), 0);
}

// A budget that counts what it is asked, refusing past a limit.
class CountingBudget : public IPixelBudget {
 public:
  explicit CountingBudget(int64_t limit) : limit_(limit) {}
  bool Take(int64_t bytes, const Surfaces& surfaces) override {
    if (!surfaces.empty()) return false;  // glyph pages: not what this test weighs
    if (taken + bytes > limit_) return true;
    taken += bytes;
    return false;
  }
  bool Refuses(int64_t) override { return true; }
  int64_t taken = 0;

 private:
  int64_t limit_;
};

// Each block is weighed with its characters and the copies of their glyphs before it is
// placed, each line before it starts; what finds no room is not made, and the rest of
// the text is not printed.
TEST_F(CTextLayerBoundsTest, WhatTheTextKeepsIsWeighedBeforeItIsMade) {
  // One character: its block, itself and the copy of its glyph.
  auto one = MakeLayer(40, 48);
  CountingBudget all(1 << 20);
  one->SetPixelBudget(&all);
  ASSERT_EQ(one->Print(kA.c_str()), 1);
  const std::shared_ptr<ILayer>& glyph = one->GetLines()[0]->GetBlocks()[0]->GetChars()[0]->GetGlyphLayer();
  ASSERT_TRUE(glyph);
  const int64_t block =
      TextKeeps::kBlockBytes + TextKeeps::kCharacterBytes +
      TextKeeps::PreparedCopyBytes(glyph->GetWidth(), glyph->GetHeight(), CTextProperty(), 0, 0);
  EXPECT_EQ(all.taken, block);
  const struct {
    const char* name;
    int64_t limit;
    int32_t printed;
    int32_t lines;
  } cases[] = {
      {"room for all", 1 << 20, 5, 2},
      {"room for two characters and a line", 2 * block + TextKeeps::kLineBytes, 2, 2},
      {"room for two characters", 2 * block + TextKeeps::kLineBytes - 1, 2, 1},
      {"room for none", block - 1, 0, 1},
  };
  const std::string text = kA + kI + "\n" + kU + kE + kO;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(40, 48);
    CountingBudget budget(c.limit);
    layer->SetPixelBudget(&budget);
    const int32_t result = layer->Print(text.c_str());
    EXPECT_EQ(result, c.printed == 5 ? 5 : CTextLayer::kPastBudget);
    EXPECT_EQ(layer->GetCharacterCount(), c.printed);
    EXPECT_EQ(Lines(*layer), c.lines);
    EXPECT_EQ(budget.taken, c.printed * block + (c.lines - 1) * TextKeeps::kLineBytes);
  }
}

// The copy the renderer prepares of a glyph grows with the scales of the character and of
// the whole text and with their turns, and is cut to the screen.
TEST(TextKeepsTest, TheGlyphCopyIsThePictureTheRendererWouldMake) {
  const auto scaled = [](int32_t entire, int32_t own, int32_t entireTurn, int32_t ownTurn) {
    CTextProperty property;
    property.entirexscale = property.entireyscale = entire;
    property.xscale = property.yscale = own;
    property.entirerotate = entireTurn;
    property.rotate = ownTurn;
    return property;
  };
  const struct {
    const char* name;
    CTextProperty property;
    int32_t screen;
    int64_t bytes;
  } cases[] = {
      {"as it is", CTextProperty(), 0, 11 * 21 * 4},
      {"twice by the text, three times by itself", scaled(0x20000, 0x30000, 0, 0), 0, 61 * 121 * 4},
      {"a quarter turn", scaled(0x10000, 0x10000, 0, 90), 0, 21 * 11 * 4},
      {"cut to the screen", scaled(0x640000, 0x10000, 0, 0), 800, 800 * 800 * 4},
      {"drawn at no size", scaled(0x10000, 0, 0, 0), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextKeeps::PreparedCopyBytes(10, 20, c.property, c.screen, c.screen), c.bytes);
  }
}

}  // namespace
}  // namespace velmora::test
