// The layer tween tags over frames of a fixed clock: every property, easing by name,
// loops and back-and-forth legs, the brackets that run tweens one after another, the
// completion rules, lytweendel, message layers, and the records that loading replays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/tween/easing.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class TweenTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    StartStopped();
    Log();
  }
  // A 40 x 20 red layer at the path, shown on the front page.
  void Box(const std::string& id) {
    Tag("lyc", {{"id", id}, {"width", "40"}, {"height", "20"}, {"color", "FF0000"}});
    // Node looks the layer up through root, which holds it only after Flip; in the load test a
    // deleted layer likewise disappears only after its Flip.
    engine->stage->Flip();
  }
  std::shared_ptr<CVelmoraLayer> Node(const std::string& path) {
    return engine->stage->root->FindLayer(path);
  }
  const std::vector<CScriptBlock>& Records(const std::string& id) {
    return engine->saveData->layerRecords[id];
  }
  // The parameters of the newest record of the command, or none.
  CScriptBlock::Params Newest(const std::string& id, const std::string& command) {
    const std::vector<CScriptBlock>& records = Records(id);
    for (auto record = records.rbegin(); record != records.rend(); ++record)
      if (record->command == command) return record->params;
    return {};
  }
};

TEST_F(TweenTagsTest, AnAlphaFadeStartsAtTheTagAndRecordsWhereItRests) {
  Box("box");
  Tag("lytween", {{"id", "box"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "500"}});
  // The tag sets the from value at once on the front layer and on its back copy, before any frame
  // runs.
  EXPECT_EQ(Node("box")->GetAlpha(), 0);  // before the first frame
  EXPECT_EQ(Node("box")->PeekBack()->GetAlpha(), 0);
  EXPECT_TRUE(Node("box")->IsTweening());
  // Frames are 16 ms and the tween's clock starts in this first frame, so the next 15 frames give
  // 240 ms.
  RunFrames(1);  // the tween starts at this frame's time
  RunFrames(15);
  const int32_t half = Node("box")->GetAlpha();
  // 255 * 240 / 500 = 122 in integer arithmetic.
  EXPECT_EQ(half, 255 * 240 / 500);
  RunFrames(20);
  EXPECT_EQ(Node("box")->GetAlpha(), 255);
  EXPECT_FALSE(Node("box")->IsTweening());
  // A finite tween is recorded as an lyprop holding its end value rather than as the lytween tag,
  // so replayed records put the layer at rest there.
  EXPECT_EQ(Newest("box", "lyprop"), (CScriptBlock::Params{{"id", "box"}, {"alpha", "255"}}));
  EXPECT_TRUE(Log().empty());
}

TEST_F(TweenTagsTest, EveryPropertyReachesItsEndAlongItsCurve) {
  // Scale percentages are held as fractions of 65536: 50 gives 32768, 100 gives 65536, 150 gives
  // 98304 and 200 gives 131072.
  const struct {
    const char* param;
    const char* from;
    const char* to;
    int32_t start, end;
    int32_t (IDisplayObject::*get)() const;
  } cases[] = {
      {"left", "10", "110", 10, 110, &IDisplayObject::GetX},
      {"top", "-20", "30", -20, 30, &IDisplayObject::GetY},
      {"alpha", "255", "55", 255, 55, &IDisplayObject::GetAlpha},
      {"xscale", "50", "150", 32768, 98304, &IDisplayObject::GetXScale},
      {"yscale", "200", "100", 131072, 65536, &IDisplayObject::GetYScale},
      {"rotate", "0", "90", 0, 90, &IDisplayObject::GetRotate},
  };
  for (const auto& c : cases) {
    Box("box");
    Tag("lytween", {{"id", "box"},
                    {"param", c.param},
                    {"from", c.from},
                    {"to", c.to},
                    {"time", "320"},
                    {"ease", "easeout_quad"}});
    EXPECT_EQ(((*Node("box")).*c.get)(), c.start) << c.param;
    RunFrames(1);
    RunFrames(10);  // 160 ms of 320
    // The value at 160 ms of 320 comes from Ease for the same curve, truncated to an integer like
    // the getter's result.
    const double expected = Ease(EaseIdByName("easeout_quad"), 160, c.start, c.end - c.start, 320);
    EXPECT_EQ(((*Node("box")).*c.get)(), static_cast<int32_t>(expected)) << c.param;
    RunFrames(10);
    EXPECT_EQ(((*Node("box")).*c.get)(), c.end) << c.param;
    // The record keeps the to text as given, not the scaled value.
    EXPECT_EQ(Newest("box", "lyprop").at(c.param), c.to);
  }
  // An unknown curve name is the straight line; an unknown property does nothing.
  Box("box");
  // wobbly names no curve, so left moves linearly; 11 frames are the start frame plus 160 ms of
  // 320, which gives 50.
  Tag("lytween",
      {{"id", "box"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "320"}, {"ease", "wobbly"}});
  // width is not a tweenable property, so this tag adds no tween and logs nothing, and the box
  // keeps only the left tween.
  Tag("lytween", {{"id", "box"}, {"param", "width"}, {"from", "0"}, {"to", "100"}, {"time", "320"}});
  RunFrames(11);
  EXPECT_EQ(Node("box")->GetX(), 50);
  EXPECT_EQ(Node("box")->GetTweenIds().size(), 1u);
  EXPECT_TRUE(Log().empty());
}

TEST_F(TweenTagsTest, LoopsAndLegsRecordTheValueTheTweenRestsOn) {
  // Records are written when the tag runs, before any frame. yoyo 1 ends one leg back at from
  // (10), yoyo 2 ends at to (90), and finite loops or repeats also end at to. Endless loops or
  // yoyos, and delete, keep the lytween block itself and write no lyprop.
  const struct {
    CScriptBlock::Params extra;
    const char* recorded;  // the lyprop value, or null when the lytween block is kept
  } cases[] = {
      {{{"yoyo", "1"}}, "10"},
      {{{"yoyo", "2"}}, "90"},
      {{{"loop", "2"}}, "90"},
      {{{"repeat", "3"}}, "90"},
      {{{"loop", "1"}, {"yoyo", "1"}}, "90"},
      {{{"loop", "-1"}}, nullptr},
      {{{"yoyo", "-1"}}, nullptr},
      {{{"delete", "1"}}, nullptr},
  };
  for (const auto& c : cases) {
    Box("box");
    CScriptBlock::Params params = {
        {"id", "box"}, {"param", "left"}, {"from", "10"}, {"to", "90"}, {"time", "100"}};
    // insert only adds keys, and none of the extra keys clashes with the base keys.
    params.insert(c.extra.begin(), c.extra.end());
    Tag("lytween", params);
    if (c.recorded) {
      EXPECT_EQ(Newest("box", "lyprop").at("left"), c.recorded);
      EXPECT_TRUE(Newest("box", "lytween").empty());
    } else {
      EXPECT_EQ(Newest("box", "lytween"), params);
      EXPECT_TRUE(Newest("box", "lyprop").empty());
    }
  }
  // With loop and yoyo only the loop runs: after two passes of 100 ms it rests on 90.
  Box("box");
  Tag("lytween", {{"id", "box"},
                  {"param", "left"},
                  {"from", "10"},
                  {"to", "90"},
                  {"time", "96"},
                  {"loop", "1"},
                  {"yoyo", "3"}});
  // 14 frames are the start frame plus 208 ms, which is past the 192 ms of two 96 ms passes.
  RunFrames(14);
  EXPECT_EQ(Node("box")->GetX(), 90);
  EXPECT_FALSE(Node("box")->IsTweening());
}

TEST_F(TweenTagsTest, LoadingPutsLayersWhereTheirTweensRestAndRestartsEndlessOnes) {
  Box("box");
  // The finite left tween is recorded at its end value, 90; the endless top tween is kept as its
  // lytween block.
  Tag("lytween", {{"id", "box"}, {"param", "left"}, {"from", "0"}, {"to", "90"}, {"time", "100"}});
  Tag("lytween",
      {{"id", "box"}, {"param", "top"}, {"from", "0"}, {"to", "30"}, {"time", "100"}, {"yoyo", "-1"}});
  RunFrames(3);
  // The tree goes; the records alone rebuild it.
  Tag("lydel", {{"id", "box"}}, true);
  engine->stage->Flip();
  ASSERT_EQ(Node("box"), nullptr);
  // Replay rebuilds the layer: the lyprop puts x at 90 at once, and the kept lytween starts the
  // endless top tween again.
  engine->saveData->ReplayRecords("");
  engine->stage->Flip();
  ASSERT_NE(Node("box"), nullptr);
  EXPECT_EQ(Node("box")->GetX(), 90);
  EXPECT_TRUE(Node("box")->IsTweening());
  RunFrames(4);
  EXPECT_GT(Node("box")->GetY(), 0);
}

TEST_F(TweenTagsTest, TweensOfABracketRunOneAfterAnother) {
  Box("a");
  Box("b");
  Tag("tweenset");
  // Inside the bracket lytween only queues; the unknown id is logged at once and left out of the
  // queue.
  Tag("lytween", {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "160"}, {"time", "160"}});
  Tag("lytween", {{"id", "nosuch"}, {"param", "left"}, {"from", "0"}, {"to", "160"}, {"time", "160"}});
  Tag("tweenset");  // a second opening keeps filling the same queue
  Tag("lytween", {{"id", "b"}, {"param", "top"}, {"from", "0"}, {"to", "160"}, {"time", "160"}});
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "main.iet(3): [lytween id=\"nosuch\"] 指定されたレイヤーが見つかりません。"});
  // The -5 values show that no queued tween has applied its from value when /tweenset runs.
  Node("a")->SetX(-5);
  Node("b")->SetY(-5);
  Tag("/tweenset");
  // Nothing moves before the queue gets to a tween.
  EXPECT_EQ(Node("a")->GetX(), -5);
  EXPECT_EQ(Node("b")->GetY(), -5);
  ASSERT_EQ(Node("a")->GetTweenIds().size(), 1u);
  // Both layers carry the same single tween id, that of the queue, and closing the bracket empties
  // its layer list.
  EXPECT_EQ(Node("a")->GetTweenIds(), Node("b")->GetTweenIds());
  EXPECT_TRUE(engine->tweenSetLayers.empty());

  RunFrames(6);  // 80 ms into the first
  EXPECT_EQ(Node("a")->GetX(), 80);
  EXPECT_EQ(Node("b")->GetY(), -5);
  RunFrames(5);  // the first ends at 160 ms, and the second begins in that frame
  EXPECT_EQ(Node("a")->GetX(), 160);
  // b starts at its from value 0 in the same frame in which a reaches 160, so no frame passes
  // between them.
  EXPECT_EQ(Node("b")->GetY(), 0);
  RunFrames(5);
  EXPECT_EQ(Node("b")->GetY(), 80);
  RunFrames(5);
  EXPECT_EQ(Node("b")->GetY(), 160);
  EXPECT_FALSE(Node("a")->IsTweening());

  Tag("/tweenset");  // no bracket open: nothing
  EXPECT_EQ(engine->tweenSet, nullptr);
}

TEST_F(TweenTagsTest, SyncWaitsForTheTweenAlsoInsideABracket) {
  game.Write("sync.iet",
             "[lyc id=box width=8 height=8 color=FFFFFF]\n"
             "[lytween id=box param=left from=0 to=100 time=160 sync=1 delete=1]\n"
             "[var name=t.first data=1]\n"
             "[tweenset]\n"
             "[lytween id=box param=top from=0 to=50 time=160]\n"
             "[lytween id=box param=top from=50 to=0 time=160 sync=1]\n"
             "[var name=t.inside data=1]\n"
             "[/tweenset]\n"
             "[var name=t.second data=1]\n"
             "[stop]\n");
  ASSERT_FALSE(engine->Jump("sync.iet", ""));
  RunFrames(2);
  // sync=1 keeps the script in WAIT until the 160 ms tween ends, and 2 frames are not enough.
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  EXPECT_EQ(engine->variables->GetInt("t.first"), 0);
  RunFrames(10);
  // 12 frames are the start frame plus 176 ms, past 160, so the script has moved on.
  EXPECT_EQ(engine->variables->GetInt("t.first"), 1);
  EXPECT_NE(Node("box"), nullptr);  // sync wins over delete

  // The bracket's tag does not wait (nothing runs before /tweenset); /tweenset waits
  // until the queue reaches the end of the synchronised tween.
  EXPECT_EQ(engine->variables->GetInt("t.inside"), 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  // The queue runs two 160 ms tweens, 320 ms in all; after 15 more frames the second, synchronised
  // one is still moving top back to 0.
  RunFrames(15);
  EXPECT_EQ(engine->variables->GetInt("t.second"), 0);
  EXPECT_GT(Node("box")->GetY(), 0);
  RunFrames(10);
  // The synchronised tween is last in the queue, so /tweenset releases the script once top reaches
  // 0, and [stop] then halts it.
  EXPECT_EQ(Node("box")->GetY(), 0);
  EXPECT_EQ(engine->variables->GetInt("t.second"), 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(TweenTagsTest, ATweenThatEndsDeletesTheLayerOrRunsItsBlock) {
  game.Write("done.iet", "*done\n[var name=t.done data=1]\n[return]\n");
  Box("gone");
  Box("stays");
  Tag("lytween",
      {{"id", "gone"}, {"param", "alpha"}, {"from", "255"}, {"to", "0"}, {"time", "100"}, {"delete", "1"}});
  Tag("lytween", {{"id", "stays"},
                  {"param", "left"},
                  {"from", "0"},
                  {"to", "10"},
                  {"time", "100"},
                  {"file", "done.iet"},
                  {"label", "done"},
                  {"call", "1"}});
  // The start frame plus 128 ms passes the 100 ms end, so delete=1 has removed the layer together
  // with all of its records.
  RunFrames(9);
  EXPECT_EQ(Node("gone"), nullptr);
  EXPECT_TRUE(Records("gone").empty());
  EXPECT_NE(Node("stays"), nullptr);
  RunFrames(3);
  EXPECT_EQ(engine->variables->GetInt("t.done"), 1);
}

TEST_F(TweenTagsTest, LytweendelBringsWaitingAndEndlessTweensToTheirEnds) {
  Box("box");
  Tag("lytween",
      {{"id", "box"}, {"param", "left"}, {"from", "0"}, {"to", "70"}, {"time", "100"}, {"delay", "1000"}});
  Tag("lytween",
      {{"id", "box"}, {"param", "top"}, {"from", "0"}, {"to", "30"}, {"time", "100"}, {"yoyo", "-1"}});
  RunFrames(3);
  EXPECT_EQ(Node("box")->GetX(), 0);
  ASSERT_FALSE(Newest("box", "lytween").empty());
  // lytweendel moves every tween, waiting or endless, to its end at once (x to 70, y to 30) and
  // drops the lytween records.
  Tag("lytweendel", {{"id", "box"}});
  EXPECT_EQ(Node("box")->GetX(), 70);
  EXPECT_EQ(Node("box")->GetY(), 30);
  EXPECT_TRUE(Node("box")->GetTweenIds().empty());
  EXPECT_TRUE(Newest("box", "lytween").empty());
  // An unknown id is passed over without a log line, unlike in lytween.
  Tag("lytweendel", {{"id", "nosuch"}});
  EXPECT_TRUE(Log().empty());
}

TEST_F(TweenTagsTest, MessageLayersAndTheRootAreTargetsToo) {
  // ~ names the default message layer and ! the root; the message layer's tween is listed in
  // messageLayerTweens.
  Tag("lytween", {{"id", "~"}, {"param", "top"}, {"from", "0"}, {"to", "100"}, {"time", "160"}});
  Tag("lytween", {{"id", "!"}, {"param", "left"}, {"from", "0"}, {"to", "20"}, {"time", "160"}});
  const auto& layer = engine->stage->messageLayers.at("").layer;
  ASSERT_EQ(engine->stage->messageLayerTweens[""].size(), 1u);
  RunFrames(6);
  // 6 frames are the start frame plus 80 ms of 160, so top is half of 100.
  EXPECT_EQ(layer->GetY(), 50);
  Tag("lytweendel", {{"id", "~"}});
  // lytweendel on ~ ends only the message layer's tween; root is still at half of 20.
  EXPECT_EQ(layer->GetY(), 100);
  EXPECT_EQ(engine->stage->root->GetX(), 10);
  RunFrames(6);
  EXPECT_EQ(engine->stage->root->GetX(), 20);
  EXPECT_EQ(Newest("~", "lyprop").at("top"), "100");

  // ~ followed by a name that matches no message layer is logged as a missing layer.
  Tag("lytween", {{"id", "~nosuch"}, {"param", "top"}, {"to", "1"}});
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "main.iet(3): [lytween id=\"~nosuch\"] 指定されたレイヤーが見つかりません。"});
}

class TweenPictures : public test::OnBothRenderers<TweenTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, TweenPictures, test::BothRenderers(), test::RendererName);

TEST_P(TweenPictures, AMovingLayerIsDrawnWhereItsTweenHasIt) {
  Box("box");
  Tag("lytween", {{"id", "box"},
                  {"param", "left"},
                  {"from", "0"},
                  {"to", "400"},
                  {"time", "400"},
                  {"ease", "easein_quad"}});
  RunFrames(1);
  RunFrames(13);  // 208 ms of 400: 400 * (208/400)^2 = 108.16
  engine->stage->Draw();
  CSurface frame;
  CaptureScreen(frame);
  // The mask drops the top byte so that only the colour counts; row 10 lies inside the box's 20
  // pixel height.
  auto red = [&frame](int32_t x) { return (frame.GetPixel(CPoint(x, 10)) & 0xFFFFFF) == 0xFF0000; };
  // 108.16 truncates to 108, so the 40 pixel box covers x from 108 to 147 inclusive.
  EXPECT_FALSE(red(107));
  EXPECT_TRUE(red(108));
  EXPECT_TRUE(red(147));
  EXPECT_FALSE(red(148));
}

}  // namespace
}  // namespace velmora
