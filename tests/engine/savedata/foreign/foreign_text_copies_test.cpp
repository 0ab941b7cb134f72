// A save from elsewhere that scales or turns what holds a page of text (the message
// layer's node, the layer itself by "~name", a parent of it, over a tween's course) or
// prints under such a transform grows the copy that drawing keeps of every glyph, each
// up to a screen: the growth counts in its load's budget of pixels. A block past it
// makes nothing, logged as pictures past the budget are; an ordinary scale is admitted,
// and the game's own blocks weigh nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "classes/layer/clayer.h"
#include "classes/text/ctextline.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/allocation_meter.h"

// Named apart from the tests that share its unity unit.
namespace velmora::foreign_text_copies {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<CScriptBlock>;

constexpr int64_t kScreen = 800 * 600 * 4;
constexpr int kCharacters = 40;
// The glyph page and the pages of text, with room for two copies of the screen.
constexpr int64_t kLimit = 512 * 512 * 4 + 2 * kScreen;
// Thirtyfold, the characters of a page (one over the other) keep some 290 KB each.
const char kLarge[] = "3000";
const char kPastBudget[] = "外から来たセーブのタグが作る画像が合わせて";

// The bytes of the copies that the software drawing holds of the glyphs of every
// message layer, each once.
int64_t HeldGlyphCopyBytes(const CVelmora& engine) {
  std::set<const ISurface*> seen;
  int64_t bytes = 0;
  for (const auto& [name, entry] : engine.stage->messageLayers) {
    for (const CTextLayer::Lines* lines : {&entry.layer->GetLines(), &entry.layer->GetOutgoingLines()})
      for (const CTextLayer::LinePtr& line : *lines)
        for (const CTextLayer::BlockPtr& block : line->GetBlocks())
          for (const CTextBlock::Chars* chars : {&block->GetChars(), &block->GetRubyChars()})
            for (const CTextLayer::CharPtr& c : *chars) {
              auto* glyph = dynamic_cast<const CLayer*>(c->GetGlyphLayer().get());
              if (!glyph) continue;
              const std::shared_ptr<ISurface> copy = glyph->GetDrawSurface();
              if (copy && copy != glyph->GetSurface() && seen.insert(copy.get()).second)
                bytes += copy->GetSize();
            }
  }
  return bytes;
}

class ForeignTextCopiesTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    std::string text;
    for (int i = 0; i < kCharacters; ++i) text += test::kA;
    // A page on the layer the stage draws alone, and one on a node of the tree, their
    // characters one over the other so that a large scale keeps them on the screen.
    const std::string font = "[font height=480 width=400 kerning=-8]";
    Run(font + text + "[chgmsg id=m layered=1]" + font + text + "[flip][stop]\n");
    RunFrames(2);
    Log();
  }
  // Loads a save from elsewhere whose cursor queues `blocks` within a budget of pixels
  // of `limit` (its pages without text with `emptyPages`), runs the frames in which they
  // run, flips the pages and draws four more frames: what was logged.
  Lines LoadQueuing(const Blocks& blocks, int64_t limit, bool emptyPages = false) {
    WriteAlteredSave("q.dat", [&blocks, emptyPages](CVelmora& e) {
      if (emptyPages) e.saveData->pageBlocks.clear();
      for (const CScriptBlock& block : blocks) e.caret.queue.push_back(block);
      // The page's node, back in the tree, shows on the screen.
      e.caret.queue.push_back(CScriptBlock("flip", 0));
      e.SetState(CVelmora::RUNNING);
    });
    engine->saveData->replayBudgetLimit = limit;
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "q.dat"}});
    RunFrames(3);
    Draw();
    return Log();
  }
  void Draw() {
    mostHeld = 0;
    for (int i = 0; i < 4; ++i) {
      RunFrames(1, 50);
      engine->Draw();
      mostHeld = std::max(mostHeld, HeldGlyphCopyBytes(*engine));
    }
  }
  int64_t mostHeld = 0;

 public:
  CTextLayer& MessageLayer(const std::string& name) { return *engine->stage->messageLayers.at(name).layer; }
  CVelmoraLayer& Root() { return *engine->stage->root; }
};

// Each block asks for a copy of the screen for every glyph of a page: refused, logged
// once, nothing of it made.
TEST_F(ForeignTextCopiesTest, BlocksThatScaleAPageOfTextPastTheBudgetMakeNothing) {
  const auto scale = [](const std::string& id) {
    return Blocks{CScriptBlock("lyprop", 0, {{"id", id}, {"xscale", kLarge}, {"yscale", kLarge}})};
  };
  // A tall page, then a tween that widens it.
  const auto tween = [](const std::string& id) {
    return Blocks{CScriptBlock("lyprop", 0, {{"id", id}, {"yscale", kLarge}}),
                  CScriptBlock("lytween", 0,
                               {{"id", id},
                                {"param", "xscale"},
                                {"from", "100"},
                                {"to", kLarge},
                                {"time", "200"},
                                {"loop", "-1"}})};
  };
  const struct {
    const char* what;
    Blocks blocks;
    const char* tag;
    // The refused block's transform or tween was made after all.
    bool (*transformed)(ForeignTextCopiesTest& test);
  } cases[] = {
      {"the node of the page", scale("m"), "lyprop",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("m").GetXScale() != 65536; }},
      {"the layer of the node by name", scale("~m"), "lyprop",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("m").GetXScale() != 65536; }},
      {"the root over the page", scale("!"), "lyprop",
       [](ForeignTextCopiesTest& t) { return t.Root().PeekBack()->GetXScale() != 65536; }},
      {"a tween of the node of the page", tween("m"), "lytween",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("m").GetXScale() != 65536; }},
      {"a tween of the root", tween("!"), "lytween",
       [](ForeignTextCopiesTest& t) { return !t.Root().GetTweenIds().empty(); }},
      {"a tween of the layer by name", tween("~m"), "lytween",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("m").GetXScale() != 65536; }},
      {"the layer drawn alone", scale("~"), "lyprop",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("").GetXScale() != 65536; }},
      {"a tween of the layer drawn alone", tween("~"), "lytween",
       [](ForeignTextCopiesTest& t) { return t.MessageLayer("").GetXScale() != 65536; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::AllocationMeter meter;
    Blocks blocks = c.blocks;
    blocks.push_back(
        CScriptBlock("lyc", 0, {{"id", "after"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}));
    const Lines log = LoadQueuing(blocks, kLimit);
    EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    if (!log.empty()) {
      EXPECT_EQ(log[0].rfind(std::string("q.dat: [") + c.tag, 0), 0u) << log[0];
      EXPECT_NE(log[0].find(kPastBudget), std::string::npos) << log[0];
    }
    EXPECT_FALSE(c.transformed(*this));
    EXPECT_TRUE(Root().FindLayer("after"));
    EXPECT_EQ(MessageLayer("m").GetCharacterCount(), kCharacters);
    EXPECT_LE(mostHeld, kLimit);
    // Beside what the budget took, the load's own work.
    if (test::AllocationMeter::Available()) {
      EXPECT_LE(meter.PeakBytes(), kLimit + (1 << 20));
    }
  }
}

// Text printed under a node that a block from elsewhere scaled while the page was empty:
// each character's copy counts as it is made, and the text stops where the room ends.
TEST_F(ForeignTextCopiesTest, TextPrintedUnderAScaleStopsAtTheBudget) {
  std::string text;
  for (int i = 0; i < kCharacters; ++i) text += test::kA;
  const Lines log =
      LoadQueuing({CScriptBlock("chgmsg", 0, {{"id", "m"}}),
                   CScriptBlock("lyprop", 0, {{"id", "m"}, {"xscale", "10000"}, {"yscale", "10000"}}),
                   CScriptBlock("print", 0, {{"data", text}})},
                  kLimit, true);
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind(std::string("q.dat: [print] ") + kPastBudget, 0), 0u) << log[0];
  EXPECT_EQ(MessageLayer("m").GetXScale(), 100 * 65536);
  EXPECT_GT(MessageLayer("m").GetCharacterCount(), 0);
  EXPECT_LT(MessageLayer("m").GetCharacterCount(), kCharacters);
  EXPECT_LE(mostHeld, kLimit);
}

// An ordinary scene from elsewhere scales and turns its pages and prints under them; the
// game's own blocks scale a page thirtyfold whatever a load's budget would be.
TEST_F(ForeignTextCopiesTest, OrdinaryScalesAndTheGamesOwnAreAdmitted) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += test::kA;
  const Blocks scene{
      CScriptBlock("lyprop", 0, {{"id", "m"}, {"xscale", "200"}, {"yscale", "200"}, {"rotate", "10"}}),
      CScriptBlock("lyprop", 0, {{"id", "~"}, {"xscale", "150"}, {"yscale", "150"}}),
      CScriptBlock(
          "lytween", 0,
          {{"id", "!"}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "500"}, {"loop", "-1"}}),
      CScriptBlock("chgmsg", 0, {{"id", "m"}}), CScriptBlock("print", 0, {{"data", text}})};
  EXPECT_EQ(LoadQueuing(scene, kLimit), Lines{});
  EXPECT_EQ(MessageLayer("m").GetXScale(), 2 * 65536);
  EXPECT_EQ(MessageLayer("m").GetRotate(), 10);
  EXPECT_EQ(MessageLayer("").GetXScale(), 3 * 65536 / 2);
  EXPECT_FALSE(Root().GetTweenIds().empty());
  EXPECT_EQ(MessageLayer("m").GetCharacterCount(), kCharacters + 8);

  engine->saveData->replayBudgetLimit = 1;
  Tag("lytweendel", {{"id", "!"}});
  Tag("lyprop", {{"id", "!"}, {"rotate", "0"}});
  Tag("lyprop", {{"id", "m"}, {"xscale", kLarge}, {"yscale", kLarge}, {"rotate", "0"}});
  Draw();
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(MessageLayer("m").GetXScale(), 30 * 65536);
  EXPECT_GT(mostHeld, kLimit);
}

}  // namespace
}  // namespace velmora::foreign_text_copies
