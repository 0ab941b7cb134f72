// The text tween tags: the records that scetween builds, the lists it fills, and
// scein and sceout, which show and hide the page with them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;
using Info = CTextLayer::CTweenInfo;

class TextTweenTagsTest : public TextEngineTest {
 protected:
  // Each test first runs a script holding only [stop], so the tags it then issues act on an engine
  // already halted at that tag.
  void SetUp() override {
    TextEngineTest::SetUp();
    Run("[stop]\n");
  }
};

// Builds the expected record field by field, so each case can state in one call what scetween add
// must store; delay fills delaystep.
Info Record(int32_t property, bool entire, int32_t ease, int32_t offset, int32_t duration, int32_t delay,
            bool random, bool out) {
  Info info;
  info.property = property;
  info.entire = entire;
  info.ease = ease;
  info.offset = offset;
  info.duration = duration;
  info.delaystep = delay;
  info.random = random;
  info.out = out;
  return info;
}

TEST_F(TextTweenTagsTest, AddBuildsOneRecordFromItsParameters) {
  struct Case {
    const char* name;
    CScriptBlock::Params params;
    Info expected;
  };
  // Scales are stored as fractions of 65536, so diff 50 gives 50 * 65536 / 100 = 32768 and 150
  // gives 98304 (0x18000). time wins over msec even when it is 0, and msec sets the duration only
  // when time is absent. ease none gives 0, while an absent or unknown name gives 31. Types out
  // and hide set the out flag; in and show leave it clear.
  const Case cases[] = {
      {"a percentage of an entire scale",
       {{"param", "entirexscale"}, {"diff", "50"}, {"type", "in"}},
       Record(3, true, 31, 32768, 0, 0, false, false)},
      {"a curve by name, time over msec",
       {{"param", "top"}, {"ease", "easeinout_bounce"}, {"time", "0"}, {"msec", "500"}, {"type", "out"}},
       Record(1, false, 30, 0, 0, 0, false, true)},
      {"msec alone; no curve",
       {{"param", "alpha"}, {"ease", "none"}, {"msec", "500"}, {"diff", "-255"}, {"type", "show"}},
       Record(2, false, 0, -255, 500, 0, false, false)},
      {"an unknown curve moves linearly",
       {{"param", "rotate"}, {"ease", "linear"}, {"delay", "30"}, {"randomdelay", "1"}, {"type", "hide"}},
       Record(5, false, 31, 0, 0, 30, true, true)},
      {"no property; numbers read like atoi",
       {{"param", "size"}, {"diff", "12px"}, {"time", "x"}, {"randomdelay", "0"}, {"type", "in"}},
       Record(6, false, 31, 12, 0, 0, false, false)},
      {"a y scale percentage",
       {{"param", "yscale"}, {"diff", "150"}, {"type", "in"}},
       Record(4, false, 31, 0x18000, 0, 0, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptBlock::Params params = c.params;
    params["mode"] = "add";
    const std::string type = params["type"];
    // All cases share one engine, so init empties the list first; without it the size check would
    // also count the records of earlier cases.
    Tag("scetween", {{"mode", "init"}, {"type", type}});
    Tag("scetween", params);
    // The empty key is the default message layer; in, out and show pick their own lists, and every
    // other type is looked up in the hide list.
    const CVelmora::TweenInfos& list = type == "in"     ? engine->charInTweens[""]
                                       : type == "out"  ? engine->charOutTweens[""]
                                       : type == "show" ? engine->showTweens[""]
                                                        : engine->hideTweens[""];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], c.expected);
  }
}

TEST_F(TextTweenTagsTest, TypesNameTheListsOfTheCurrentLayerAndOfTheBacklog) {
  // sideways reaches none of the checked lists, each of which still holds exactly one record
  // afterwards.
  for (const char* type : {"in", "out", "show", "hide", "backlog_down_in", "backlog_down_out",
                           "backlog_up_in", "backlog_up_out", "sideways"}) {
    Tag("scetween", {{"mode", "add"}, {"type", type}, {"param", "left"}});
  }
  // After chgmsg the next in record goes to the list of layer side, so the default layer's list
  // stays at one.
  Tag("chgmsg", {{"id", "side"}});
  Tag("scetween", {{"mode", "add"}, {"type", "in"}});
  Tag("scetween", {{"mode", "replace"}, {"type", "in"}});  // neither init nor add
  EXPECT_EQ(engine->charInTweens[""].size(), 1u);
  EXPECT_EQ(engine->charInTweens["side"].size(), 1u);
  EXPECT_EQ(engine->charOutTweens[""].size(), 1u);
  EXPECT_EQ(engine->showTweens[""].size(), 1u);
  EXPECT_EQ(engine->hideTweens[""].size(), 1u);
  for (bool up : {false, true}) {
    for (bool out : {false, true}) {
      // The backlog keeps four lists chosen by direction and by in or out, and each record's out
      // flag follows the out part of its type.
      ASSERT_EQ(engine->backlog->GetTweenList(up, out).size(), 1u);
      EXPECT_EQ(engine->backlog->GetTweenList(up, out)[0].out, out);
    }
  }
  Tag("scetween", {{"mode", "init"}, {"type", "backlog_up_out"}});
  EXPECT_TRUE(engine->backlog->GetTweenList(true, true).empty());
  // init on a layer without a list leaves an empty one.
  Tag("chgmsg", {{"id", "third"}});
  Tag("scetween", {{"mode", "init"}, {"type", "in"}});
  // at() would throw if init had not created the entry for third.
  EXPECT_TRUE(engine->charInTweens.at("third").empty());
}

TEST_F(TextTweenTagsTest, AListKeepsItsFirstRecordsUpToTheBoundAndLogsEachOneBeyond) {
  const size_t bound = CVelmora::kMaxTweenRecordsPerList;
  const std::pair<std::string, const CVelmora::TweenInfos*> lists[] = {
      {"in", &engine->charInTweens[""]},
      {"out", &engine->charOutTweens[""]},
      {"show", &engine->showTweens[""]},
      {"hide", &engine->hideTweens[""]},
      {"backlog_up_in", &engine->backlog->GetTweenList(true, false)}};
  for (const auto& [type, listOfType] : lists) {
    SCOPED_TRACE(type);
    Tag("scetween", {{"mode", "init"}, {"type", type}});
    // Each list gets bound + 2 adds with offsets 0, 1, 2 and so on, so the last kept record has
    // offset bound - 1 and the two adds past the bound are dropped.
    for (size_t n = 0; n < bound + 2; ++n)
      Tag("scetween", {{"mode", "add"}, {"type", type}, {"param", "left"}, {"diff", std::to_string(n)}});
    const CVelmora::TweenInfos& list = *listOfType;
    ASSERT_EQ(list.size(), bound);
    EXPECT_EQ(list.back().offset, static_cast<int32_t>(bound - 1));
    const std::string line = "main.iet(3): [scetween] type=" + type + " の設定が" + std::to_string(bound) +
                             "件に達しているため、追加しません。";
    // Each dropped add writes its own line, so two identical lines are expected for each type,
    // each naming the type and the bound.
    EXPECT_EQ(LogWith("[scetween]"), std::vector<std::string>(2, line));
  }
  // A list emptied takes records again.
  Tag("scetween", {{"mode", "init"}, {"type", "show"}});
  // After init the list counts from zero again, even though it had reached the bound.
  Tag("scetween", {{"mode", "add"}, {"type", "show"}});
  EXPECT_EQ(engine->showTweens[""].size(), 1u);
}

// The tests that compare the screen run on both renderers.
class TextTweenPictures : public test::OnBothRenderers<TextTweenTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, TextTweenPictures, test::BothRenderers(), test::RendererName);

TEST_P(TextTweenPictures, SceinShowsThePageAgainWithTheShowList) {
  Tag("print", {{"data", kA + kI}});
  // Each character fades in over 100 ms, 200 ms after the one before.
  Tag("scetween", {{"mode", "add"},
                   {"type", "show"},
                   {"param", "alpha"},
                   {"diff", "-255"},
                   {"time", "100"},
                   {"delay", "200"}});
  Tag("scein");
  EXPECT_FALSE(engine->stage->currentMessageLayer->IsCharTweensFinished());
  // Tweens start at the frame after the tag: 128 ms later the first character is in
  // and the second has not begun.
  RunFrames(8);
  ExpectScreen({{kA, 2, 9}});
  // 20 frames in all give 320 ms, past the second character's end at 300 ms, so every char tween
  // has finished.
  RunFrames(12);
  EXPECT_TRUE(engine->stage->currentMessageLayer->IsCharTweensFinished());
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}});
  // scein itself is kept among the page's tags, after the font and print entries.
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit", "print,data," + kA + kI, "scein"}));

  // An empty hide list stops the running tweens and starts none.
  Tag("scein");
  Tag("sceout");
  EXPECT_TRUE(engine->stage->currentMessageLayer->IsCharTweensFinished());
  ExpectScreen({{kA, 2, 9}, {kI, 11, 9}});
}

}  // namespace
}  // namespace velmora
