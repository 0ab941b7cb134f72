// The message text tags on the real engine with the test font: pages printed, broken,
// cleared and recorded, overflow and ruby, the line-breaking settings, and the choice
// of the current message layer.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;

const std::string kFontInit = "fontinit";

class MessageTagsTest : public TextEngineTest {};

// The tests that compare the screen run on both renderers.
class MessagePictures : public test::OnBothRenderers<MessageTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, MessagePictures, test::BothRenderers(), test::RendererName);

TEST_P(MessagePictures, APageIsPrintedBrokenRecordedAndHandedToTheBacklog) {
  Run(kA + kI + "[rt]" + kU + "[@]\n[rp]\n" + kE + "[stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(PageTags(),
            (std::vector<std::string>{kFontInit, "print,data," + kA + kI, "rt", "print,data," + kU}));
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {kU, 2, 25}});

  Click();
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"print,data," + kE}));
  ASSERT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  EXPECT_EQ(BacklogTags(0),
            (std::vector<std::string>{kFontInit, "print,data," + kA + kI, "rt", "print,data," + kU}));
  ExpectScreen({{kE, 2, 9}});
}

TEST_P(MessagePictures, AnOverflowingPrintWaitsAndGoesOnOnTheNextPage) {
  // Nine characters: eight fill the page's two lines.
  const std::string nine = kA + kI + kU + kE + kO + kKa + kKi + kKu + kKe;
  Run(nine + "[stop]\n");
  EXPECT_EQ(LogWith("あふれ"), (std::vector<std::string>{"main.iet(3): メッセージレイヤーがあふれました。(" +
                                                         platform::GameTextToUtf8(kKe) + ")"}));
  EXPECT_EQ(engine->variables->GetInt("s.overflowed"), 1);
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  // The page keeps the part that was laid out.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{kFontInit, "print,data," + nine.substr(0, 16)}));

  Click();
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  ASSERT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  EXPECT_EQ(BacklogTags(0), (std::vector<std::string>{kFontInit, "print,data," + nine.substr(0, 16)}));
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"print,data," + kKe}));
  ExpectScreen({{kKe, 2, 9}});
}

TEST_F(MessageTagsTest, TextThatCanNeverFitALineIsDroppedWithItsMessage) {
  // An ASCII word of ten letters is 50 pixels wide; the line holds 40.
  Run("[print data=abcdefghij][stop]\n");
  EXPECT_EQ(LogWith("収まらない"),
            (std::vector<std::string>{
                "main.iet(3): このシナリオブロックは単体で一行に収まらないため無視されます。(abcdefghij)"}));
  EXPECT_EQ(PageTags(), (std::vector<std::string>{kFontInit}));
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_TRUE(engine->caret.queue.empty());
}

TEST_P(MessagePictures, TextAfterLineFeedsThatFillThePageGoesOnTheNextPage) {
  // Two line feeds fill the page's two lines: the text waits for the next page.
  Run("[rt][rt]" + kA + kI + kU + "[stop]\n");
  EXPECT_EQ(LogWith("収まらない"), std::vector<std::string>());
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  Click();
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"print,data," + kA + kI + kU}));
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}, {kU, 20, 9}});
}

// A message layer whose page is always full, as a layer that can place nothing would
// report it.
class AlwaysFullLayer : public CLinkableTextLayer {
 public:
  int32_t Print(const char* text, const char** rest) override {
    if (rest) *rest = text;
    return -2;
  }
  int32_t AddText(const std::string&, const std::string&) override { return -2; }
};

TEST_F(MessageTagsTest, AFullPageThatHoldsNothingEndsInsteadOfBreakingPagesForEver) {
  Run("[stop]\n");
  Log();
  engine->stage->currentMessageLayer = std::make_shared<AlwaysFullLayer>();
  Tag("print", {{"data", "x"}});
  Tag("ruby", {{"text", "y"}});
  Tag("/ruby");
  EXPECT_TRUE(engine->caret.queue.empty());
  EXPECT_EQ(LogWith("収まらない").size(), 2u);
  EXPECT_FALSE(engine->inRuby);
}

TEST_P(MessagePictures, RubyCollectsItsBaseAndDrawsItAtTheEnd) {
  Run("[ruby text=" + kKa + kN + kJi + "]\n" + kKan + "[stop]\n");
  EXPECT_TRUE(engine->inRuby);
  ExpectScreen({});  // nothing is drawn before /ruby
  Tag("/ruby");
  EXPECT_FALSE(engine->inRuby);
  EXPECT_EQ(PageTags(), (std::vector<std::string>{kFontInit, "ruby,text," + kKa + kN + kJi,
                                                  "print,data," + kKan, "/ruby"}));
  // The ruby (12 wide) is wider than its base, which spreads by (12 - 8) / 2.
  ExpectScreen({{kKan, 4, 9}, {kKa, 2, 4, 4}, {kN, 6, 4, 4}, {kJi, 10, 4, 4}});
}

TEST_F(MessageTagsTest, ADoubledRubyAndAnUnmatchedEndAreReported) {
  Run("[stop]\n");
  engine->debugLevel = 1;
  Log();
  Tag("ruby", {{"text", "a"}});
  Tag("print", {{"data", kKan}});
  Tag("ruby", {{"text", "b"}});
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(3): [ruby] rubyタグは二重にできません。"}));
  EXPECT_EQ(engine->rubyText, "a");
  EXPECT_EQ(engine->rubyBase, kKan);
  Tag("/ruby");
  Tag("/ruby");
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(3): [/ruby] 対になるrubyタグが見つかりません。"}));
  // The unmatched end is not recorded; both ruby tags are.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{kFontInit, "ruby,text,a", "print,data," + kKan,
                                                  "ruby,text,b", "/ruby"}));
}

TEST_P(MessagePictures, AnOverflowingRubyGroupMovesWholeToTheNextPage) {
  const std::string seven = kA + kI + kU + kE + kO + kKa + kKi;
  Run(seven + "[ruby text=" + kKa + kNa + "]" + kKan + kZi + "[/ruby][stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(LogWith("あふれ").size(), 1u);
  EXPECT_TRUE(engine->inRuby);
  Click();
  EXPECT_FALSE(engine->inRuby);
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"/ruby"}));
  // The two base characters over 17 pixels, the ruby (8) spread above them with gaps
  // of (17 - 8) / 3.
  ExpectScreen({{kKan, 2, 9}, {kZi, 11, 9}, {kKa, 5, 4, 4}, {kNa, 12, 4, 4}});
}

TEST_F(MessageTagsTest, ThePageBreakSendsThePageToTheBacklogByItsSwitches) {
  struct Case {
    const char* name;
    std::string setup;
    std::string rp;
    size_t pages;
  };
  const Case cases[] = {
      {"the write switch on by default", "", "[rp]", 1},
      {"backlog 0 keeps the page out", "", "[rp backlog=0]", 0},
      {"backlog 1 records it with the switch off", "[writebacklog mode=0]", "[rp backlog=1]", 1},
      {"the switch off", "[writebacklog mode=0]", "[rp]", 0},
      {"writebacklog without mode switches off", "[writebacklog]", "[rp]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    Run(c.setup + kA + c.rp + "[stop]\n");
    EXPECT_EQ(engine->backlog->GetPages().size(), c.pages);
    EXPECT_TRUE(PageTags().empty());
  }
  // A page without printed text is not kept, but its blocks are gone all the same.
  engine.reset();
  Run("[rt][rp][stop]\n");
  EXPECT_TRUE(engine->backlog->GetPages().empty());
  EXPECT_TRUE(PageTags().empty());
}

TEST_F(MessageTagsTest, TheAnnotationGoesIntoEveryPrintOfTheKeptPage) {
  Run("[var name=s.backlog.annotation data=chapter1]" + kA + "[rt]" + kI + "[rp][stop]\n");
  ASSERT_EQ(engine->backlog->GetPages().size(), 1u);
  EXPECT_EQ(engine->backlog->GetPages()[0].annotation, "chapter1");
  EXPECT_EQ(BacklogTags(0), (std::vector<std::string>{kFontInit, "print,annotation,chapter1,data," + kA, "rt",
                                                      "print,annotation,chapter1,data," + kI}));
}

// A message layer that tells which line-breaking settings it was given.
class SettingsSpyLayer : public CLinkableTextLayer {
 public:
  void SetProhibitChars(const std::set<std::string>& h, const std::set<std::string>& f) override {
    head = h;
    foot = f;
  }
  void SetIndent(const std::map<std::string, std::string>& p, bool n) override {
    pairs = p;
    nest = n;
  }
  std::set<std::string> head, foot;
  std::map<std::string, std::string> pairs;
  bool nest = false;
};

TEST_F(MessageTagsTest, ProhibitAndIndentSplitWholeCharactersAndBecomeThePagesSettings) {
  Run("[stop]\n");
  auto spy = std::make_shared<SettingsSpyLayer>();
  engine->stage->currentMessageLayer = spy;
  // The last character of "foot" is cut off after its lead byte.
  Tag("prohibit", {{"head", kMaru + ")"}, {"foot", kOpen + "(" + kClose.substr(0, 1)}});
  EXPECT_EQ(spy->head, (std::set<std::string>{kMaru, ")"}));
  EXPECT_EQ(spy->foot, (std::set<std::string>{kOpen, "("}));
  EXPECT_EQ(engine->saveData->pendingSettings[""].command, "prohibit");

  // Three characters: one pair, the third dropped; the later settings replace the
  // earlier in the one slot.
  Tag("indent", {{"pair", kOpen + kClose + "("}, {"nest", "1"}});
  EXPECT_EQ(spy->pairs, (std::map<std::string, std::string>{{kOpen, kClose}}));
  EXPECT_TRUE(spy->nest);
  Tag("indent", {{"pair", "()"}, {"nest", "0"}});
  EXPECT_FALSE(spy->nest);
  EXPECT_EQ(engine->saveData->pendingSettings[""].params.at("pair"), "()");
  EXPECT_EQ(PageTags().size(), 4u);  // fontinit and the three settings

  // The page break makes them the settings the next page starts with.
  Tag("rp");
  EXPECT_EQ(engine->saveData->pendingSettings.count(""), 0u);
  EXPECT_EQ(engine->saveData->pageStartSettings[""].params.at("pair"), "()");
  // A replayed settings block changes the layer and records nothing.
  Tag("prohibit", {{"head", "!"}}, true);
  EXPECT_EQ(spy->head, (std::set<std::string>{"!"}));
  EXPECT_TRUE(PageTags().empty());
  EXPECT_EQ(engine->saveData->pendingSettings.count(""), 0u);
}

TEST_F(MessageTagsTest, ChgmsgSelectsLayersAndTheEndTagReturnsToThePreviousOne) {
  Run("[stop]\n");
  Log();
  Tag("chgmsg", {{"id", "side"}});
  EXPECT_EQ(engine->currentMessageLayerName, "side");
  EXPECT_EQ(engine->variables->GetString("s.current_message_layer"), "side");
  EXPECT_EQ(engine->stage->currentMessageLayer, engine->stage->messageLayers.at("side").layer);
  EXPECT_FALSE(engine->stage->messageLayers.at("side").inTree);
  EXPECT_EQ(engine->fonts.at("side").size(), 1u);
  EXPECT_EQ(engine->stage->currentMessageLayer->GetProperty().face, "cells");
  EXPECT_EQ(LogWith("変更"),
            (std::vector<std::string>{"main.iet(3): [chgmsg] メッセージレイヤーが side に変更されました。"}));

  // Without id: a number from 0 to 65535; layered 1 puts the layer into the tree.
  Tag("chgmsg", {{"layered", "1"}});
  const std::string numbered = engine->currentMessageLayerName;
  ASSERT_FALSE(numbered.empty());
  EXPECT_EQ(numbered.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_LE(std::stoi(numbered), 65535);
  EXPECT_TRUE(engine->stage->messageLayers.at(numbered).inTree);
  EXPECT_TRUE(engine->stage->root->Find(numbered) != nullptr);

  // stack 0 does not push: the end tag goes back past "side" to the first layer.
  Tag("chgmsg", {{"id", "third"}, {"stack", "0"}});
  Tag("/chgmsg");
  EXPECT_EQ(engine->currentMessageLayerName, "side");
  Tag("/chgmsg");
  EXPECT_EQ(engine->currentMessageLayerName, "");
  EXPECT_EQ(engine->variables->GetString("s.current_message_layer"), "");
  Log();
  Tag("/chgmsg");
  EXPECT_EQ(
      LogWith("chgmsgタグ"),
      (std::vector<std::string>{
          "main.iet(3): [/chgmsg] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。"}));
  // Neither tag is recorded.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{kFontInit}));
}

TEST_F(MessageTagsTest, TheGlyphShownInALayerIsTakenDownBeforeTheLayerChanges) {
  Run("[lyc id=mark width=3 height=3 color=FFFFFF][flip][glyph layer=mark homing=1]" + kA + "[@][stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  RunFrames(1);
  ASSERT_EQ(engine->glyphPath, "mark");
  // Another layer's settings would not find the glyph in its text.
  Tag("chgmsg", {{"id", "side"}});
  EXPECT_TRUE(engine->glyphPath.empty());
  ASSERT_TRUE(engine->stage->root->Find("mark") != nullptr);
  EXPECT_FALSE(engine->stage->root->Find("mark")->IsVisible());
}

}  // namespace
}  // namespace velmora
