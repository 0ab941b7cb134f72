// The glyph tag and the click-wait glyph it sets up: the settings per message layer,
// the glyph drawn after the text at a click wait, and the saved records of glyphs and
// mode icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;

class GlyphTagsTest : public TextEngineTest {
 protected:
  CVelmora::CGlyphInfo& Glyph(const std::string& layer = "") { return engine->glyphs[layer]; }
};

TEST_F(GlyphTagsTest, OneLayerServesBothWaitsAndThePageBreakKeepsItsOwnPlace) {
  Run("[lyc id=mark width=3 height=3 color=FFFFFF][flip][stop]\n");
  Tag("glyph", {{"layer", "mark"}, {"left", "4"}, {"top", "5"}});
  EXPECT_TRUE(Glyph().lineEnabled);
  EXPECT_TRUE(Glyph().pageEnabled);
  EXPECT_EQ(Glyph().pagePath, "mark");
  EXPECT_EQ(Glyph().pagePos.GetX(), 4);
  EXPECT_EQ(Glyph().pagePos.GetY(), 5);
  EXPECT_FALSE(Glyph().inText);
  // The layer hides until a click wait shows it.
  EXPECT_FALSE(engine->stage->root->Find("mark")->IsVisible());

  // A page-break layer without its own place keeps the place it had.
  Tag("glyph", {{"layer", "mark"}, {"left", "7"}, {"rplayer", "nowhere"}, {"rptop", "9"}, {"homing", "1"}});
  EXPECT_EQ(Glyph().linePos.GetX(), 7);
  EXPECT_EQ(Glyph().linePos.GetY(), 5);
  EXPECT_EQ(Glyph().pagePath, "nowhere");
  EXPECT_EQ(Glyph().pagePos.GetX(), 4);
  EXPECT_EQ(Glyph().pagePos.GetY(), 9);
  EXPECT_TRUE(Glyph().inText);
  // Without layer the glyph is off, its path kept; homing keeps its value.
  Tag("glyph");
  EXPECT_FALSE(Glyph().lineEnabled);
  EXPECT_FALSE(Glyph().pageEnabled);
  EXPECT_EQ(Glyph().linePath, "mark");
  EXPECT_TRUE(Glyph().inText);
  // Settings belong to the current message layer.
  Tag("chgmsg", {{"id", "side"}});
  Tag("glyph", {{"layer", "mark"}, {"homing", "0"}});
  EXPECT_FALSE(Glyph("side").inText);
  EXPECT_TRUE(Glyph("").inText);
  EXPECT_TRUE(engine->saveData->pageBlocks.empty() || PageTags("side").empty());
}

// The tests that compare the screen run on both renderers.
class GlyphPictures : public test::OnBothRenderers<GlyphTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, GlyphPictures, test::BothRenderers(), test::RendererName);

TEST_P(GlyphPictures, TheGlyphFollowsTheTextAtAClickWaitAndThePageGlyphBeforeAPageBreak) {
  Run(kBlackScreen +
      "[lyc id=mark width=3 height=3 color=FFFFFF][lyc id=page width=2 height=2 color=FFFFFF][flip]"
      "[glyph layer=mark left=1 top=2 rplayer=page rpleft=0 rptop=0 homing=1]" +
      kA + kI + "[@]" + kU + "[@][rp]" + kE + "[@][stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  RunFrames(1);
  // After the second character, moved by the glyph's place.
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {"", 20 + 1, 3 + 2, 3, 255}});
  Click();
  RunFrames(1);
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {"", 29, 3, 2, 255}});
  Click();
  RunFrames(1);
  EXPECT_EQ(engine->glyphPath, "mark");
  ExpectScreen({{kE, 2, 9}, {"", 12, 5, 3, 255}});
  Click();
  // Back in the tree, hidden.
  ASSERT_TRUE(engine->stage->root->Find("mark") != nullptr);
  EXPECT_FALSE(engine->stage->root->Find("mark")->IsVisible());
  ExpectScreen({{kE, 2, 9}});
}

TEST_P(GlyphPictures, WithoutHangingAMarkThatDoesNotFitGoesBelowTheLinesFirstBlock) {
  Run(kBlackScreen +
      "[lyc id=mark width=5 height=5 color=FFFFFF][flip][font hung=0][glyph layer=mark homing=1]" + kA + kI +
      kU + kE + "[@][stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  RunFrames(1);
  // Four characters take 36 of the line's 40 pixels: the mark's 5 do not fit.
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}, {kE, 29, 9}, {"", 2, 19, 5, 255}});
}

TEST_F(GlyphTagsTest, GlyphAndIconRecordsKeepWhatTheArchiveLacks) {
  CVelmora::CGlyphInfo glyph;
  glyph.inText = true;
  glyph.lineEnabled = true;
  glyph.linePath = "mark";
  glyph.pagePath = "page";
  glyph.linePos = CPoint(3, -4);
  glyph.pagePos = CPoint(5, 6);
  CSerializer out;
  glyph.Save(out);
  const CBinaryStream::CMemoryInfo* data = out.GetData();
  CSerializer in;
  in.SetData(data->data, data->size);
  CVelmora::CGlyphInfo back;
  back.Load(in);
  EXPECT_TRUE(back.inText);
  EXPECT_TRUE(back.lineEnabled);
  EXPECT_FALSE(back.pageEnabled);
  EXPECT_EQ(back.linePath, "mark");
  EXPECT_EQ(back.pagePath, "page");
  EXPECT_EQ(back.linePos.GetY(), -4);
  EXPECT_EQ(back.pagePos.GetX(), 5);

  // An icon archive with only field 2.
  CSerializer partial;
  partial.Write(std::string("icon"), 2);
  const CBinaryStream::CMemoryInfo* partialData = partial.GetData();
  CSerializer icons;
  icons.SetData(partialData->data, partialData->size);
  CVelmora::CIconInfo icon(true, "old");
  icon.Load(icons);
  EXPECT_TRUE(icon.enabled);
  EXPECT_EQ(icon.path, "icon");
}

}  // namespace
}  // namespace velmora
