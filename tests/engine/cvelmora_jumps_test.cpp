/*
 * Tests of moving the caret: Call and Return, Jump, JumpTo for event blocks, the call depth of the
 * right-click script, TagIf and the skip switches. In main.iet the label "here" resolves to block
 * 1 (blocks a=0, b=1, c=2), and in sub.iet "entry" also resolves to block 1. A label therefore
 * names the index of the block that follows it. Jump, Call, Return and JumpTo return false on
 * success and true when there is nothing to go to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class CVelmoraJumpsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[a]\n*here\n[b]\n[c]\n");
    game.Write("sub.iet", "[x]\n*entry\n[y]\n");
    ASSERT_FALSE(Start());
  }
};

// Call saves the whole caret on the call stack and pushes a variable scope whose locals are read
// before the globals. The caret's index, queue, wait time and status therefore come back unchanged
// on Return, and the scope and its locals go with it.
TEST_F(CVelmoraJumpsTest, CallThenReturnResumesAfterTheCallWithItsQueueAndWaitsAndDropsTheScope) {
  engine->caret.index = 1;  // the frame update is past the calling block
  engine->caret.queue.push_back(CScriptBlock("queued"));
  engine->caret.waitUntil = 5000;
  engine->caret.SetStatus(CVelmora::STOP);

  ASSERT_FALSE(engine->Call("sub.iet", "entry"));
  EXPECT_EQ(engine->caret.file, "sub.iet");
  EXPECT_EQ(engine->caret.index, 1);
  // Call sets the status to RUNNING even though the caller was stopped.
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  ASSERT_NE(engine->variables->CurrentScope(), nullptr);
  engine->variables->CurrentScope()->SetString("local", "1");
  EXPECT_EQ(engine->variables->GetString("local"), "1");

  ASSERT_FALSE(engine->Return());
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 1);
  ASSERT_EQ(engine->caret.queue.size(), 1u);
  EXPECT_EQ(engine->caret.waitUntil, 5000);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(engine->variables->CurrentScope(), nullptr);
  EXPECT_EQ(engine->variables->Find("local"), nullptr);
  EXPECT_TRUE(engine->Return());  // nothing left to return to
}

// Unlike Call, Jump keeps nothing of the old cursor: the queue and the sound wait are cleared, and
// both the status and the previous status become RUNNING.
TEST_F(CVelmoraJumpsTest, JumpStartsAFreshCursor) {
  engine->caret.queue.push_back(CScriptBlock("queued"));
  engine->caret.waitSound = true;
  engine->caret.SetStatus(CVelmora::WAIT);

  ASSERT_FALSE(engine->Jump("", "here"));  // the current file
  EXPECT_EQ(engine->caret.file, "main.iet");
  EXPECT_EQ(engine->caret.index, 1);
  EXPECT_TRUE(engine->caret.queue.empty());
  EXPECT_FALSE(engine->caret.waitSound);
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  EXPECT_EQ(engine->caret.previousStatus, CVelmora::RUNNING);

  ASSERT_FALSE(engine->Jump("sub", ""));  // ".iet" is added; no label: block 0
  EXPECT_EQ(engine->caret.file, "sub.iet");
  EXPECT_EQ(engine->caret.index, 0);
}

// Each case fails differently: a label missing from the current file, a missing file, and a label
// that exists only in another file. Index 2 is set beforehand so that any move would show.
TEST_F(CVelmoraJumpsTest, MissingFilesAndLabelsChangeNothing) {
  engine->caret.index = 2;
  struct Case {
    const char* file;
    const char* label;
  };
  for (const Case& c : {Case{"", "nowhere"}, Case{"missing.iet", ""}, Case{"sub.iet", "here"}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.label);
    EXPECT_TRUE(engine->Jump(c.file, c.label));
    EXPECT_TRUE(engine->Call(c.file, c.label));
    EXPECT_EQ(engine->caret.file, "main.iet");
    EXPECT_EQ(engine->caret.index, 2);
    EXPECT_TRUE(engine->callStack.empty());
    EXPECT_EQ(engine->variables->CurrentScope(), nullptr);
  }
}

// An empty block makes JumpTo return true. A "label" block jumps when call is 0 and calls when
// call is 1.
TEST_F(CVelmoraJumpsTest, EventBlocksJumpCallOrRunAHandler) {
  engine->caret.index = 3;
  EXPECT_TRUE(engine->JumpTo(CScriptBlock()));

  CScriptBlock jump("setonclick", "label", "entry");
  jump.params["file"] = "sub.iet";
  jump.params["call"] = "0";
  ASSERT_FALSE(engine->JumpTo(jump));
  EXPECT_EQ(engine->caret.file, "sub.iet");
  EXPECT_TRUE(engine->callStack.empty());

  jump.params["call"] = "1";
  ASSERT_FALSE(engine->JumpTo(jump));
  EXPECT_EQ(engine->callStack.size(), 1u);

  // A "handler" block pushes a call with an empty file and a new scope, then queues one block
  // named after the handler that carries all the event block's parameters.
  CScriptBlock handler("setonclick", "handler", "onclick");
  handler.params["x"] = "7";
  ASSERT_FALSE(engine->JumpTo(handler));
  EXPECT_EQ(engine->callStack.size(), 2u);
  EXPECT_EQ(engine->caret.file, "");
  ASSERT_EQ(engine->caret.queue.size(), 1u);
  EXPECT_EQ(engine->caret.queue.front().command, "onclick");
  EXPECT_EQ(engine->caret.queue.front().params, handler.params);
  EXPECT_NE(engine->variables->CurrentScope(), nullptr);

  // A jump to a missing label starts nothing.
  CScriptBlock missing("setonclick", "label", "nowhere");
  EXPECT_TRUE(engine->JumpTo(missing));
}

// Once inRClick is set, each Call raises rclickCallDepth and each Return lowers it. A Return at
// depth 0 ends the right-click mode, so here the third Return leaves it and goes back to main.iet.
TEST_F(CVelmoraJumpsTest, TheRightClickScriptCountsItsCallsAndEndsWithItsLastReturn) {
  // Entering it, as the frame update does: the call, then the mode with no calls yet.
  ASSERT_FALSE(engine->Call("sub.iet", ""));
  engine->inRClick = true;
  engine->rclickCallDepth = 0;
  ASSERT_FALSE(engine->Call("sub.iet", "entry"));
  ASSERT_FALSE(engine->Call("sub.iet", "entry"));
  EXPECT_EQ(engine->rclickCallDepth, 2);
  ASSERT_FALSE(engine->Return());
  ASSERT_FALSE(engine->Return());
  EXPECT_EQ(engine->rclickCallDepth, 0);
  EXPECT_TRUE(engine->inRClick);
  ASSERT_FALSE(engine->Return());
  EXPECT_FALSE(engine->inRClick);
  EXPECT_EQ(engine->caret.file, "main.iet");
}

// The jump to the block's index is taken when the estimate is 0, "00", empty or non-numeric. A
// leading number counts as true even with a leading space or trailing text, as with " 7" and "2x".
TEST_F(CVelmoraJumpsTest, ConditionsTakeTheJumpForZeroEmptyAndNonNumericEstimates) {
  struct Case {
    const char* estimate;
    bool jumps;
  };
  const Case cases[] = {{"0", true},  {"", true},    {"yes", true}, {"00", true},
                        {"1", false}, {"-3", false}, {" 7", false}, {"2x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.estimate);
    // The index is reset for each case, since a taken jump moves the caret.
    engine->caret.index = 1;
    CScriptBlock block("if", "estimate", c.estimate);
    block.params["\vindex"] = "9";
    engine->TagIf(block, false);
    EXPECT_EQ(engine->caret.index, c.jumps ? 9 : 1);
  }
  // A block without an index lands at 0 when its jump is taken.
  CScriptBlock noIndex("loop", "estimate", "0");
  engine->TagIf(noIndex, false);
  EXPECT_EQ(engine->caret.index, 0);
}

// When skipping is not allowed, SetCommandSkip with false as its second argument changes nothing,
// while true switches command skip on anyway. The switch updates its status variable and queues
// the skip event only when its value actually changes.
TEST_F(CVelmoraJumpsTest, SkipSwitchesRespectTheAllowanceAndAnnounceOnlyChanges) {
  engine->eventBlocks[CVelmora::EVENT_COMMANDSKIP_IN] = CScriptBlock("setoncommandskipin", "handler", "in");
  engine->SetSkipAllowed(false);
  engine->SetCommandSkip(true, false);
  EXPECT_FALSE(engine->commandSkip);
  EXPECT_TRUE(engine->caret.queue.empty());

  engine->SetCommandSkip(true, true);
  EXPECT_TRUE(engine->commandSkip);
  EXPECT_EQ(engine->variables->GetInt("s.status.commandskip"), 1);
  EXPECT_EQ(engine->caret.queue.size(), 1u);
  engine->SetCommandSkip(true, true);  // no change, no event
  EXPECT_EQ(engine->caret.queue.size(), 1u);

  engine->SetControlSkip(true, true);
  engine->SetSkipAllowed(false);  // switches both off
  EXPECT_FALSE(engine->commandSkip);
  EXPECT_FALSE(engine->controlSkip);
  EXPECT_EQ(engine->variables->GetInt("s.status.controlskip"), 0);
  EXPECT_FALSE(engine->IsSkipping());
}

// The rewritten main.iet holds a jump and a call whose targets do not exist.
TEST_F(CVelmoraJumpsTest, JumpAndCallTagsLogWhatTheyCouldNotFind) {
  game.Write("main.iet", "[jump label=nowhere]\n[call file=none.iet label=x]\n");
  // SetUp already compiled the old main.iet, and compiled blocks are reused, so the list is
  // cleared to compile the new text.
  engine->scripts.clear();
  Set("ini.DebugLevel", 1);
  ASSERT_FALSE(Start());
  RunFrames(1);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(1): [jump file=\"\" label=\"nowhere\"] 指定された場所は見つかりません。",
                       "main.iet(2): [call file=\"none.iet\" label=\"x\"] 指定された場所は見つかりません。",
                   }));
  // Both tags are logged and skipped, and the script runs on to its end.
  EXPECT_EQ(engine->GetStatus(), CVelmora::EXIT);
}

}  // namespace
}  // namespace velmora
