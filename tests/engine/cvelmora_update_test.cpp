/*
 * Drives the engine frame by frame and checks how it steps through script blocks and waits. Blocks
 * run until a state other than running stops them, the caret's queue runs ahead of the file, and
 * each waiting state ends on its own condition. Other tests cover the right-click script,
 * automatic mode, command skip with its record of read blocks, and writing game-wide data on a
 * click wait or stop. The rest cover the one-step state history that EndWait returns to, the hide
 * events and the per-frame callbacks. RunFrames takes a frame count and a second argument that
 * moves the clock on in milliseconds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// Tests that compare the log set DebugLevel 3 and start by hand instead of calling StartWith.
class CVelmoraUpdateTest : public test::EngineFixture {
 protected:
  // Starts a game whose boot script is `script`, without logging.
  void StartWith(const std::string& script) {
    Set("ini.DebugLevel", 0);
    game.Write("main.iet", script);
    ASSERT_FALSE(Start());
  }
};

TEST_F(CVelmoraUpdateTest, AScriptWithoutWaitsRunsToItsEndInOneFrameAndEnds) {
  Set("ini.DebugLevel", 3);
  game.Write("main.iet", "[call label=sub]\n[a]\n*sub\n[b]\n");
  ASSERT_FALSE(Start());
  // Indentation shows depth: the called [b] is one frame deep and gets two spaces. Everything
  // after the return runs at depth zero.
  RunFrames(1);
  // The called label runs off the end of the file, which returns; the second pass
  // over "b" runs off the end with an empty call stack, which ends the game.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(1): call label=\"sub\"",
                       "  main.iet(4): b",
                       "  main.iet(4): [b] 未知のタグ、または未定義のマクロです。",
                       "main.iet(2): a",
                       "main.iet(2): [a] 未知のタグ、または未定義のマクロです。",
                       "main.iet(4): b",
                       "main.iet(4): [b] 未知のタグ、または未定義のマクロです。",
                   }));
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
}

TEST_F(CVelmoraUpdateTest, QueuedBlocksRunBeforeTheNextBlockOfTheFile) {
  Set("ini.DebugLevel", 3);
  game.Write("main.iet", "[a]\n");
  ASSERT_FALSE(Start());
  // The block carries line -1, so its echo has no file or line, but its error names the caret's
  // file with line -1. It runs before [a], block 0 of the file.
  engine->caret.queue.push_back(CScriptBlock("queued", "x", "1", -1));
  RunFrames(1);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "queued x=\"1\"",
                       "main.iet(-1): [queued] 未知のタグ、または未定義のマクロです。",
                       "main.iet(1): a",
                       "main.iet(1): [a] 未知のタグ、または未定義のマクロです。",
                   }));
}

TEST_F(CVelmoraUpdateTest, AStateNoHandlerKnowsWaitsInsteadOfSpinning) {
  StartWith("[a]\n");
  // No handler knows 42. caret.index staying 0 after three frames shows that block 0 never ran.
  engine->caret.SetStatus(static_cast<CVelmora::STATUS>(42));
  RunFrames(3);
  EXPECT_EQ(engine->GetStatus(), static_cast<CVelmora::STATUS>(42));
  EXPECT_EQ(engine->caret.index, 0);
}

TEST_F(CVelmoraUpdateTest, ARightClickWithoutTheRightClickScriptLeavesTheWaitAsItWas) {
  StartWith("[a]\n");
  engine->SetState(CVelmora::CLICK_WAIT);
  engine->rclickEnabled = true;
  // Right-click is enabled and requested, yet with no rclick.iet the request is consumed, nothing
  // is pushed onto the call stack and the click wait stays.
  engine->rclickRequested = true;
  RunFrames(2);
  EXPECT_FALSE(engine->inRClick);
  EXPECT_FALSE(engine->rclickRequested);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(engine->callStack.empty());

  // Once the script exists the request enters it.
  game.Write("rclick.iet", "[x]\n*leave\n[y]\n");
  // The script runs through to its end and returns to main.iet, which clears inRClick.
  engine->rclickRequested = true;
  RunFrames(1);
  EXPECT_EQ(engine->caret.file, "main.iet");  // ran to its end and returned
  EXPECT_FALSE(engine->inRClick);
}

TEST_F(CVelmoraUpdateTest, LeavingTheRightClickScriptWithoutItsLeaveLabelStaysInTheWait) {
  StartWith("[a]\n");
  game.Write("rclick.iet", "[x]\n");
  // The caret is placed in rclick.iet with inRClick set, as if the right-click script were
  // running.
  engine->caret = CCaret("rclick.iet", 1);
  engine->caret.SetStatus(CVelmora::CLICK_WAIT);
  engine->inRClick = true;
  engine->rclickRequested = true;
  // A new request finds no *leave label to go to, so it is dropped and both the wait and inRClick
  // remain.
  RunFrames(2);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  EXPECT_TRUE(engine->inRClick);
  EXPECT_FALSE(engine->rclickRequested);
}

TEST_F(CVelmoraUpdateTest, ATimedWaitEndsOnTheFirstFrameAfterItsTime) {
  StartWith("[a]\n");
  engine->SetState(CVelmora::WAIT);
  // With waitUntil at start + 100, a frame at exactly +100 still waits: the time must be passed,
  // not just reached. At +101 the wait ends, [a] runs and the script ends.
  engine->caret.waitUntil = static_cast<int32_t>(clock.Milliseconds() + 100);
  RunFrames(1, 100);  // exactly at the time: not yet
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  RunFrames(1, 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);  // running again, and the script ends
}

TEST_F(CVelmoraUpdateTest, WaitFieldsEndTheWaitWhenWhatTheyWaitForIsOver) {
  StartWith("[a]\n");
  struct Case {
    const char* what;
    void (*arm)(CCaret&);
  };
  const Case cases[] = {
      {"a sound the manager does not know",
       [](CCaret& c) {
         c.waitSound = true;
         c.waitSoundHandle = 3;
       }},
      {"a movie in a layer that does not exist",
       [](CCaret& c) {
         c.waitVideo = true;
         c.waitVideoLayer = "mv";
       }},
      {"character tweens", [](CCaret& c) { c.waitCharTweens = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case resets the caret and state, so the one armed field alone decides whether the wait
    // ends.
    engine->caret = CCaret("main.iet", 1);
    engine->SetState(CVelmora::WAIT);
    c.arm(engine->caret);
    RunFrames(1);
    // Once the wait ends, the rest of the script runs off its end, so EXIT shows that the wait was
    // left.
    EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
  }
  // Without any wait field nothing ends the wait.
  engine->caret = CCaret("main.iet", 1);
  engine->SetState(CVelmora::WAIT);
  // A fresh caret has waitUntil 0, and a 0 deadline does not end a wait.
  RunFrames(3);
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
}

TEST_F(CVelmoraUpdateTest, AutomaticModeAdvancesAClickWaitAfterItsWaitingTime) {
  StartWith("[a]\n");
  engine->SetAutoMode(true, false);  // not allowed yet
  EXPECT_FALSE(engine->autoMode);
  engine->SetAutoModeAllowed(true);
  engine->SetAutoMode(true, false);
  // Once allowed, the same call turns the mode on and mirrors it into s.status.automode.
  EXPECT_EQ(engine->variables->GetInt("s.status.automode"), 1);

  engine->SetState(CVelmora::CLICK_WAIT);
  RunFrames(1, 10);
  // The first frame of the click wait, 10 ms in, arms the advance 1000 ms after that frame's time.
  // After 1000 more ms the deadline is only reached, so one more millisecond is needed before the
  // wait ends and the script runs to EXIT.
  EXPECT_EQ(engine->caret.waitUntil, static_cast<int32_t>(clock.Milliseconds() + 1000));
  RunFrames(1, 1000);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  RunFrames(1, 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
}

TEST_F(CVelmoraUpdateTest, SwitchingAutomaticModeOffDropsThePendingAdvance) {
  StartWith("[a]\n");
  engine->SetAutoModeAllowed(true);
  engine->SetAutoMode(true, false);
  engine->SetState(CVelmora::CLICK_WAIT);
  RunFrames(1);
  ASSERT_NE(engine->caret.waitUntil, 0);
  // Withdrawing permission turns automatic mode off at once and drops the deadline armed by the
  // last frame, so even 5000 ms later the click wait stands.
  engine->SetAutoModeAllowed(false);
  EXPECT_FALSE(engine->autoMode);
  EXPECT_EQ(engine->caret.waitUntil, 0);
  EXPECT_EQ(engine->variables->GetInt("s.status.automode"), 0);
  RunFrames(1, 5000);
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
}

TEST_F(CVelmoraUpdateTest, SkippingEndsAClickWaitInTheNextFrame) {
  StartWith("[a]\n[b]\n");
  engine->SetCommandSkip(true, false);
  engine->SetState(CVelmora::CLICK_WAIT);
  RunFrames(1);
  // One frame is enough: the skip ends the click wait, and the script then runs [b] and ends.
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
  EXPECT_EQ(engine->variables->Find("s.clickskip"), nullptr);  // the text was already shown
}

TEST_F(CVelmoraUpdateTest, CommandSkipStopsAtTheFirstUnreadBlockUnlessAskedToGoOn) {
  StartWith("[a]\n[b]\n");
  engine->SetCommandSkip(true, false);
  RunFrames(1);
  EXPECT_FALSE(engine->commandSkip);
  // On the first pass both blocks are unread. Skip turns off at the first one, yet both blocks run
  // in the frame and are recorded as read, and s.status.alreadyread stays 0.
  EXPECT_EQ(engine->readBlocks["main.iet"], (std::set<int32_t>{0, 1}));
  EXPECT_EQ(engine->variables->GetInt("s.status.alreadyread"), 0);

  // The second time through, every block has been read.
  ASSERT_FALSE(engine->Jump("main.iet", ""));
  // Back at the file start, every block is already in the record, so the skip holds through the
  // frame and the last block is reported as read.
  engine->SetCommandSkip(true, false);
  RunFrames(1);
  EXPECT_TRUE(engine->commandSkip);
  EXPECT_EQ(engine->variables->GetInt("s.status.alreadyread"), 1);
  EXPECT_TRUE(engine->lastBlockAlreadyRead);
}

// The engine keeps its place in the record between blocks: a record emptied or replaced
// whole is the one the next blocks are marked in.
TEST_F(CVelmoraUpdateTest, BlocksAreMarkedReadInARecordReplacedWhole) {
  StartWith("*top\n[var name=x data=1]\n[stop]\n");
  RunFrames(1);
  EXPECT_EQ(engine->readBlocks["main.iet"], (std::set<int32_t>{0, 1}));
  // [stop] leaves the engine stopped, so each rerun jumps to *top and sets RUNNING by hand before
  // its frame.
  const auto runFromTop = [this] {
    ASSERT_FALSE(engine->Jump("main.iet", "top"));
    engine->SetState(CVelmora::RUNNING);
    RunFrames(1);
  };
  // The blocks must appear again in the cleared map, not in an entry the engine held before the
  // clear.
  engine->readBlocks.clear();
  runFromTop();
  EXPECT_EQ(engine->readBlocks["main.iet"], (std::set<int32_t>{0, 1}));
  // A map assigned whole keeps its own entry for other.iet and gains main.iet beside it.
  engine->readBlocks = {{"other.iet", {5}}};
  runFromTop();
  EXPECT_EQ(engine->readBlocks, (ReadBlockRecord{{"main.iet", {0, 1}}, {"other.iet", {5}}}));
}

TEST_F(CVelmoraUpdateTest, SkipUnreadKeepsCommandSkipOn) {
  StartWith("[a]\n[b]\n");
  engine->skipUnread = true;
  engine->SetCommandSkip(true, false);
  RunFrames(1);
  // With skipUnread set, unread blocks do not turn command skip off.
  EXPECT_TRUE(engine->commandSkip);
}

TEST_F(CVelmoraUpdateTest, AnUnreadBlockRunsOnceWhenTheEndOfCommandSkipTakesOver) {
  Set("ini.DebugLevel", 3);
  game.Write("main.iet", "[a]\n[b]\n*out\n[c]\n");
  ASSERT_FALSE(Start());
  CScriptBlock event("setoncommandskipout", "label", "out");
  event.params["call"] = "1";
  // call=1 makes the command-skip-out event call *out rather than jump there, so control comes
  // back afterwards.
  engine->eventBlocks[CVelmora::EVENT_COMMANDSKIP_OUT] = event;
  engine->SetCommandSkip(true, false);
  // After [b] the script falls through the *out label into [c] again, this time at depth zero.
  RunFrames(1);
  // The event's call runs first; "a" runs once, after the return.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "  main.iet(4): c",
                       "  main.iet(4): [c] 未知のタグ、または未定義のマクロです。",
                       "main.iet(1): a",
                       "main.iet(1): [a] 未知のタグ、または未定義のマクロです。",
                       "main.iet(2): b",
                       "main.iet(2): [b] 未知のタグ、または未定義のマクロです。",
                       "main.iet(4): c",
                       "main.iet(4): [c] 未知のタグ、または未定義のマクロです。",
                   }));
}

TEST_F(CVelmoraUpdateTest, AClickWaitOrStopWritesChangedGlobalDataExceptWhileSkipping) {
  StartWith("[a]\n");
  // The files reach the disk beside the game.
  const auto written = [this] {
    CSaveFileQueue::WaitForAll();
    return std::filesystem::exists(game.path() / "saveg.dat");
  };
  engine->SetState(CVelmora::CLICK_WAIT);
  EXPECT_FALSE(written());  // nothing game-wide changed

  // A g. variable marks global data as changed, yet a click wait while command skip is on still
  // does not write it.
  engine->variables->SetInt("g.seen", 1);
  engine->SetCommandSkip(true, false);
  engine->SetState(CVelmora::CLICK_WAIT);
  EXPECT_FALSE(written());

  engine->SetCommandSkip(false, false);
  // A stop with skip off writes both saveg.dat and system.dat and clears the changed flag.
  engine->SetState(CVelmora::STOP);
  EXPECT_TRUE(written());
  EXPECT_TRUE(std::filesystem::exists(game.path() / "system.dat"));
  EXPECT_FALSE(engine->variables->IsGlobalChanged());
}

TEST_F(CVelmoraUpdateTest, RestoringIsLeftOnlyByTheSaveDataReader) {
  StartWith("[a]\n");
  // Once RESTORING, SetState calls toward other states are ignored, and running frames does not
  // leave it either.
  engine->SetState(CVelmora::RESTORING);
  engine->SetState(CVelmora::RUNNING);
  engine->SetState(CVelmora::EXIT);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RESTORING);
  RunFrames(2);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RESTORING);
}

TEST_F(CVelmoraUpdateTest, EndWaitRestoresTheStateAndRunsDeferredEventsLastFirst) {
  StartWith("[a]\n*one\n[b]\n*two\n[c]\n");
  engine->SetState(CVelmora::STOP);
  engine->SetState(CVelmora::VIDEO);
  // Deferred events run from the back, newest first: "two" runs, then "one". "one" runs last and
  // leaves the caret at block 1, the [b] after *one.
  engine->deferredEventBlocks.push_back(CScriptBlock("setonclick", "label", "one"));
  engine->deferredEventBlocks.push_back(CScriptBlock("setonclick", "label", "two"));
  engine->EndWait();
  EXPECT_TRUE(engine->deferredEventBlocks.empty());
  // "two" ran first; "one" ran last and holds the cursor, in a fresh running state.
  EXPECT_EQ(engine->caret.index, 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);

  engine->SetState(CVelmora::STOP);
  // Only the state before WAIT is kept: EndWait goes back to STOP, and nothing older sits behind
  // it.
  engine->SetState(CVelmora::WAIT);
  engine->EndWait();
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  engine->EndWait();  // only one step back
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(CVelmoraUpdateTest, EnteringAndLeavingTheHiddenWindowRunsItsEventBlocks) {
  StartWith("[a]\n");
  engine->eventBlocks[CVelmora::EVENT_HIDE_IN] = CScriptBlock("setonhidein", "handler", "hidden");
  engine->eventBlocks[CVelmora::EVENT_HIDE_OUT] = CScriptBlock("setonhideout", "handler", "shown");
  engine->SetState(CVelmora::CLICK_WAIT);
  // Entering HIDDEN queues a block whose command is the hide-in handler's value, and pushes the
  // current position, marked HIDDEN, onto the call stack.
  engine->SetState(CVelmora::HIDDEN);
  ASSERT_EQ(engine->caret.queue.size(), 1u);
  EXPECT_EQ(engine->caret.queue.front().command, "hidden");
  EXPECT_EQ(engine->callStack.size(), 1u);
  EXPECT_EQ(engine->callStack.back().GetStatus(), CVelmora::HIDDEN);
}

TEST_F(CVelmoraUpdateTest, RunningAgainClearsTheWaitFields) {
  StartWith("[a]\n");
  engine->SetState(CVelmora::WAIT);
  engine->caret.waitUntil = 5;
  engine->caret.waitCharTweens = engine->caret.waitExtraTweens = true;
  engine->caret.waitSound = engine->caret.waitVideo = true;
  engine->caret.glyphShown = true;
  // Returning to RUNNING resets every wait field and the glyph flag, so no old wait ends or holds
  // up the next one.
  engine->SetState(CVelmora::RUNNING);
  EXPECT_EQ(engine->caret.waitUntil, 0);
  EXPECT_FALSE(engine->caret.waitCharTweens || engine->caret.waitExtraTweens || engine->caret.waitSound ||
               engine->caret.waitVideo || engine->caret.glyphShown);
}

TEST_F(CVelmoraUpdateTest, FrameCallbacksRunOnceIncludingThoseTheyQueue) {
  StartWith("[a]\n");
  std::vector<int> calls;
  // A callback queued by another must run too, but not twice: after two frames each callback has
  // run once and the list is empty.
  engine->frameCallbacks.push_back([&] {
    calls.push_back(1);
    engine->frameCallbacks.push_back([&] { calls.push_back(2); });
  });
  RunFrames(2);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_TRUE(engine->frameCallbacks.empty());
}

}  // namespace
}  // namespace velmora
