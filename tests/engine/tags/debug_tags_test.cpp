/*
 * These tests cover the debug tags on an engine started with a chosen debug level: debugprint
 * filtering by level, debug changing the level and mode, mode 2 opening the debugger channel, and
 * debugreload reading main.iet again. StartWith writes the script, sets the level and starts the
 * engine. Each test then drives it with RunFrames and SetState.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/messagebox/message_box.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_debugger.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class DebugTagsTest : public test::EngineFixture {
 protected:
  void StartWith(const std::string& script, int32_t level) {
    Set("ini.DebugLevel", level);
    game.Write("main.iet", script);
    ASSERT_FALSE(Start());
  }
};

TEST_F(DebugTagsTest, DebugPrintWritesAtItsLevel) {
  StartWith(
      "[debugprint data=\"always %s\"]\n[debugprint level=1 data=errors]\n[debugprint level=2 "
      "data=warnings]\n",
      1);
  RunFrames(1);
  EXPECT_EQ(Log(), (Lines{"main.iet(1): debugprint always %s", "main.iet(2): debugprint errors"}));
}

TEST_F(DebugTagsTest, DebugChangesTheLevelFromTheNextLineOn) {
  StartWith(
      "[debug level=3]\n[debug level=0]\n[debugprint level=1 data=hidden]\n[debug mode=0 level=3]\n"
      "[debugprint data=hidden]\n",
      1);
  RunFrames(1);
  EXPECT_EQ(Log(), (Lines{"main.iet(2): debug level=\"0\""}));
  EXPECT_EQ(engine->debugMode, 0);
  EXPECT_EQ(engine->debugger, nullptr);
}

TEST_F(DebugTagsTest, ModeTwoOpensTheDebuggerChannelOnce) {
  test::ScopedTestLock channel("Velmora_Debug");
  // The second debug mode=2 runs after the stop. It must keep the first channel object and change
  // only the level, to 1.
  StartWith("[debug mode=2]\n[stop]\n[debug mode=2 level=1]\n", 0);
  RunFrames(1);
  ASSERT_NE(engine->debugger, nullptr);
  const CProcessCommunication* opened = engine->debugger.get();
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(engine->debugger.get(), opened);
  EXPECT_EQ(engine->debugLevel, 1);
}

TEST_F(DebugTagsTest, DebugReloadCompilesTheScriptAgainAndSaysSo) {
  platform::ScopedMessageBoxRecorder boxes;
  StartWith("[stop]\n[debugreload]\n[debugprint data=old]\n", 1);
  RunFrames(1);
  game.Write("main.iet", "[stop]\n[debugreload]\n[debugprint data=new]\n");
  engine->SetState(CVelmora::RUNNING);
  RunFrames(1);
  EXPECT_EQ(Log(), (Lines{"main.iet(3): debugprint new"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "デバッグ");
  EXPECT_EQ(boxes.boxes[0].text,
            "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
            "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。");
}

}  // namespace
}  // namespace velmora
