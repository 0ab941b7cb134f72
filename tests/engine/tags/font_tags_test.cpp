// The font tags: per message layer a stack of text properties, the default property,
// and what they record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;

class FontTagsTest : public TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    Run("[stop]\n");
  }
  CTextLayer::CProperty& Current() { return engine->stage->currentMessageLayer->GetProperty(); }
  size_t Depth() { return engine->fonts[engine->currentMessageLayerName].size(); }
};

TEST_F(FontTagsTest, FontPushesAndTheEndTagRestoresTheWholeProperty) {
  Tag("font", {{"size", "4"}, {"style", "bold,italic"}});
  EXPECT_EQ(Current().size, 4);
  EXPECT_EQ(Current().style, CTextProperty::STYLE_BOLD | CTextProperty::STYLE_ITALIC);
  EXPECT_EQ(Depth(), 2u);
  // Without parameters: an unchanged copy, and its end gives the same look back.
  Tag("font");
  EXPECT_EQ(Depth(), 3u);
  Tag("/font");
  EXPECT_EQ(Current().size, 4);
  Tag("/font");
  EXPECT_EQ(Current().size, 8);
  EXPECT_EQ(Current().style, 0);
  EXPECT_EQ(Depth(), 1u);
  // Each font closed right after it opened leaves the page as it was: no record.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit"}));
}

// A page that never breaks keeps no record of a font closed right after it opened
// (a loop of such pairs grew the record for ever); one that wrote text, or an end
// after a font that only changed the look, keeps its records.
TEST_F(FontTagsTest, AFontClosedRightAfterItOpensLeavesNoRecord) {
  for (int i = 0; i < 10000; ++i) {
    Tag("font", {{"size", "4"}});
    Tag("font", {{"color", "FF0000"}});
    Tag("/font");
    Tag("/font");
  }
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit"}));
  EXPECT_EQ(Depth(), 1u);
  Tag("font", {{"size", "4"}});
  Tag("print", {{"data", "a"}});
  Tag("/font");
  Tag("font", {{"size", "6"}});
  Tag("font", {{"color", "FF0000"}, {"stack", "0"}});
  Tag("/font");
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit", "font,size,4", "print,data,a", "/font",
                                                  "font,size,6", "font,color,FF0000,stack,0", "/font"}));
  EXPECT_EQ(Current().size, 8);
}

TEST_F(FontTagsTest, StackZeroChangesTheLookWithoutDeepeningTheStack) {
  Tag("font", {{"size", "4"}});
  Tag("font", {{"color", "FF0000"}, {"stack", "0"}});
  EXPECT_EQ(Depth(), 2u);
  EXPECT_EQ(Current().color, 0xFF0000u);
  Tag("/font");
  EXPECT_EQ(Current().size, 8);
  EXPECT_EQ(Current().color, 0xFFFFFFu);
}

TEST_F(FontTagsTest, AnEndWithoutItsFontIsReportedAndChangesNothing) {
  Log();
  Tag("fontinit");
  Tag("font", {{"size", "4"}, {"stack", "0"}});  // replaces the base entry
  Tag("/font");
  EXPECT_EQ(LogWith("fontタグ"),
            (std::vector<std::string>{"main.iet(3): [/font] 対になるfontタグが見つかりません。"}));
  EXPECT_EQ(Current().size, 4);
  EXPECT_EQ(Depth(), 1u);
  // The unmatched end is not recorded.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit", "fontinit", "font,size,4,stack,0"}));
}

TEST_F(FontTagsTest, TheDefaultChangesOnlyWhatFontinitAndNewLayersStartWith) {
  Tag("fontdefault", {{"size", "30"}});
  EXPECT_EQ(Current().size, 8);
  Tag("chgmsg", {{"id", "side"}});
  EXPECT_EQ(Current().size, 30);
  Tag("/chgmsg");
  EXPECT_EQ(Current().size, 8);
  Tag("font", {{"size", "4"}});
  Tag("fontinit");
  EXPECT_EQ(Current().size, 30);
  EXPECT_EQ(Depth(), 1u);
  // fontdefault itself is never recorded.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit", "font,size,4", "fontinit"}));
}

// A hostile game's spaces and kernings would carry the layout's sums past int32: the
// font tag holds them within the bound, and the page still prints.
TEST_F(FontTagsTest, ExtremeDistancesAreHeldWithinTheBoundAndThePagePrints) {
  Tag("font", {{"spacetop", "2147483647"},
               {"spacemiddle", "2147483647"},
               {"spacebottom", "2147483647"},
               {"kerning", "2147483647"},
               {"rubykerning", "-2147483648"},
               {"left", "-2147483648"},
               {"width", "2147483647"}});
  Tag("print", {{"data", kA + kI}});
  Tag("rt");
  Tag("print", {{"data", kU}});
  const int32_t bound = CFontProperty::kMaxDistance;
  const CFontProperty& font = engine->fonts[engine->currentMessageLayerName].back();
  EXPECT_EQ(font.spacetop, bound);
  EXPECT_EQ(font.kerning, bound);
  EXPECT_EQ(font.rubykerning, -bound);
  EXPECT_EQ(font.left, -bound);
  EXPECT_EQ(font.width, bound);
}

TEST_F(FontTagsTest, EveryMessageLayerNestsItsOwnFonts) {
  Tag("font", {{"size", "4"}});
  Tag("chgmsg", {{"id", "side"}});
  Tag("font", {{"size", "12"}});
  Tag("font", {{"size", "16"}});
  Tag("/chgmsg");
  Tag("chgmsg", {{"id", "side"}});
  Tag("/font");
  EXPECT_EQ(Current().size, 12);
  EXPECT_EQ(engine->fonts[""].size(), 2u);
  EXPECT_EQ(engine->fonts["side"].size(), 2u);
  // The font closed right after it opened leaves no record.
  EXPECT_EQ(PageTags("side"), (std::vector<std::string>{"font,size,12"}));
}

TEST_F(FontTagsTest, ReplayedFontTagsChangeTheLookAndRecordNothing) {
  Tag("font", {{"size", "4"}}, true);
  Tag("/font", {}, true);
  Tag("fontinit", {}, true);
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit"}));
  Tag("font", {{"size", "4"}}, true);
  EXPECT_EQ(Current().size, 4);
}

}  // namespace
}  // namespace velmora
