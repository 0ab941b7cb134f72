/*
 * Tests of the [wait] tag and of [stop]. Each case writes a one-file game, restarts the engine on
 * it with StartWith, and counts frames until the engine leaves WAIT or CLICK_WAIT. FramesIn
 * advances the fixture clock by a fixed step per frame, so a frame count converts directly into
 * milliseconds. StartWith must run before any check on `engine`, because it replaces the engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class WaitTagsTest : public test::EngineFixture {
 protected:
  // Starts a new engine on the script (an engine keeps the scripts it compiled) and
  // runs its first frame.
  void StartWith(const std::string& script) {
    Set("ini.DebugLevel", 1);
    game.Write("main.iet", script);
    engine.reset();
    // ASSERT_FALSE returns only from this helper, so a failed start does not stop the calling
    // test.
    ASSERT_FALSE(Start());
    RunFrames(1);
  }
  // Frames of `step` ms until the engine leaves `status`; -1 when it is still there
  // after `limit` frames.
  int FramesIn(CVelmora::STATUS status, uint32_t step = 10, int limit = 1000) {
    for (int frames = 0; frames < limit; ++frames) {
      // The check comes before each frame, so the result counts the frame that ended the wait. A
      // return of 0 means the engine was already out of `status`.
      if (engine->GetStatus() != status) return frames;
      RunFrames(1, step);
    }
    return -1;
  }
};

TEST_F(WaitTagsTest, ATimedWaitLastsItsTimeAndNoLonger) {
  StartWith("[wait time=500]\n[stop]\n");
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  // The caret already points past [wait], at [stop].
  EXPECT_EQ(engine->caret.index, 1);
  // 500 ms at 10 ms a frame: over on the first frame strictly after its end.
  EXPECT_EQ(FramesIn(CVelmora::WAIT), 51);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(WaitTagsTest, AWaitWithoutTimeEndsOnTheNextFrame) {
  // A missing time and time=0 must behave alike: both enter WAIT and both need exactly one more
  // frame.
  for (const char* script : {"[wait]\n[stop]\n", "[wait time=0]\n[stop]\n"}) {
    SCOPED_TRACE(script);
    StartWith(script);
    EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
    EXPECT_EQ(FramesIn(CVelmora::WAIT), 1);
  }
}

TEST_F(WaitTagsTest, ASkippableWaitPassesWhileSkipping) {
  // The leading [stop] holds the engine so that skipping can be switched on before the wait is
  // reached. Setting RUNNING then resumes it.
  StartWith("[stop]\n[wait input=2 time=1000]\n[stop]\n");
  engine->skipUnread = true;
  engine->SetCommandSkip(true, false);
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->caret.index, 3);
  // 0 shows that the timed wait was never armed, rather than armed and then passed.
  EXPECT_EQ(engine->caret.waitUntil, 0);

  StartWith("[wait input=2 time=1000]\n[stop]\n");
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  // Without skipping, the same wait lasts its full time: 1000 ms at 100 ms a frame ends on frame
  // 11.
  EXPECT_EQ(FramesIn(CVelmora::WAIT, 100), 11);
}

TEST_F(WaitTagsTest, InputOneMakesAClickWaitThatAlsoEndsByItself) {
  StartWith("[wait input=1 time=3000]\n[stop]\n");
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(engine->caret.glyphShown);
  // 3000 ms at 100 ms a frame ends on frame 31, the first frame strictly past the time.
  EXPECT_EQ(FramesIn(CVelmora::CLICK_WAIT, 100), 31);
}

TEST_F(WaitTagsTest, WaitsForWhatIsNotThereEndAtOnce) {
  for (const char* script : {"[wait se=none]\n[stop]\n", "[wait video=no.such.layer]\n[stop]\n",
                             "[wait scenario=1]\n[stop]\n", "[wait scenario=2]\n[stop]\n"}) {
    SCOPED_TRACE(script);
    StartWith(script);
    EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
    EXPECT_EQ(FramesIn(CVelmora::WAIT), 1);
  }
  StartWith("[wait se=none]\n[stop]\n");
  // The sound wait is still recorded, but with handle 0 for the absent sound.
  EXPECT_TRUE(engine->caret.waitSound);
  EXPECT_EQ(engine->caret.waitSoundHandle, 0);
}

TEST_F(WaitTagsTest, TheFirstWaitParameterPresentDecides) {
  // Parameters are taken in a fixed order: se first, then video, then scenario. Only the first one
  // present sets its wait, so waitUntil stays 0 here even though time is given.
  StartWith("[wait se=a video=v scenario=1 time=100]\n");
  EXPECT_TRUE(engine->caret.waitSound);
  EXPECT_FALSE(engine->caret.waitVideo);
  EXPECT_FALSE(engine->caret.waitCharTweens);
  EXPECT_EQ(engine->caret.waitUntil, 0);

  StartWith("[wait video=v scenario=1 time=100]\n");
  EXPECT_TRUE(engine->caret.waitVideo);
  EXPECT_EQ(engine->caret.waitVideoLayer, "v");
  EXPECT_FALSE(engine->caret.waitCharTweens);
}

TEST_F(WaitTagsTest, AScenarioThatNothingEndsWaitsForItsTimeInstead) {
  // A scenario that nothing ends falls back to the time: 200 ms at 10 ms a frame ends on frame 21.
  StartWith("[wait scenario=5 time=200]\n[stop]\n");
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  EXPECT_EQ(FramesIn(CVelmora::WAIT), 21);

  StartWith("[wait scenario=-3]\n[stop]\n");
  EXPECT_EQ(FramesIn(CVelmora::WAIT), 1);

  // A click wait has the click to end it.
  StartWith("[wait scenario=5 input=1]\n[stop]\n");
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_EQ(engine->caret.waitUntil, 0);
  // Fifty frames pass with no click and the engine is still in CLICK_WAIT, so the result is -1.
  EXPECT_EQ(FramesIn(CVelmora::CLICK_WAIT, 10, 50), -1);
}

TEST_F(WaitTagsTest, StopEndsAutomaticModeWhenToldAndTheClickWaitNever) {
  StartWith("[stop]\n[@]\n[stop]\n");
  engine->SetAutoModeAllowed(true);
  engine->SetAutoMode(true, false);
  // With this flag off, running into [@] leaves automatic mode on.
  engine->autoModeStopByStop = false;
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(engine->autoMode);

  // Resuming from [@] now reaches the final [stop], which ends automatic mode.
  engine->autoModeStopByStop = true;
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_FALSE(engine->autoMode);
}

}  // namespace
}  // namespace velmora
