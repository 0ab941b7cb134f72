// The engine's side of the debugger channel: its log, framed with a terminating zero
// byte, once per frame, and "EXIT" when it goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_runner.h"
#include "tests/support/test_debugger.h"

namespace velmora {
namespace {

using Messages = std::vector<std::string>;
using namespace std::string_literals;

class DebuggerChannelTest : public test::EngineFixture {
 protected:
  // Start returns false on success; the level defaults to 1.
  void StartWith(const std::string& script, int32_t level = 1) {
    Set("ini.DebugLevel", level);
    game.Write("main.iet", script);
    ASSERT_FALSE(Start());
  }
};

TEST_F(DebuggerChannelTest, EachFramesLogGoesToTheDebuggerAsOneMessageWithItsZeroByte) {
  // The TestDebugger must exist before the engine opens its side of the channel.
  test::TestDebugger debugger;
  ASSERT_TRUE(debugger.IsUsable());
  StartWith("[debug mode=2]\n[debugprint data=one]\n[debugprint data=two]\n[stop]\n");
  RunFrames(1);  // the channel opens while the frame runs; the lines wait for the next
  ASSERT_NE(engine->debugger, nullptr);
  EXPECT_TRUE(engine->debugger->IsUsable());
  // The frame that opened the channel sent nothing.
  EXPECT_TRUE(debugger.Requests().empty());
  RunFrames(1);
  // Once sent, the pending log is emptied.
  EXPECT_TRUE(engine->pendingDebuggerLog.empty());
  debugger.Poll();
  // One message per frame: both lines, each led by file(line), then the zero byte.
  EXPECT_EQ(debugger.Requests(), Messages{"main.iet(2): debugprint one\nmain.iet(3): debugprint two\n\0"s});
  EXPECT_TRUE(Log().empty());
}

TEST_F(DebuggerChannelTest, LogsOfFramesWhileTheDebuggerIsBusyFollowInOrderAfterEachReply) {
  test::TestDebugger debugger;
  StartWith("[debug mode=2]\n[stop]\n");
  RunFrames(1);
  // Each of three frames logs one line; the first is sent and the other two wait for replies.
  for (const char* line : {"a", "b", "c"}) {
    engine->Log(0, "%s", line);
    RunFrames(1);
  }
  EXPECT_EQ(engine->debugger->GetQueuedCount(), 2u);
  // Each Poll replies, letting the next frame send the next message in order.
  for (int frame = 0; frame < 6; ++frame) {
    debugger.Poll();
    RunFrames(1);
  }
  EXPECT_EQ(debugger.Requests(), (Messages{"a\n\0"s, "b\n\0"s, "c\n\0"s}));
}

TEST_F(DebuggerChannelTest, WithoutADebuggerTheChannelIsUnusableAndTheLogIsStillClearedEachFrame) {
  // With this lock held, no debugger channel is usable, as the test checks.
  test::ScopedTestLock noDebugger("Velmora_Debug");
  StartWith("[debug mode=2]\n[debugprint data=gone]\n[stop]\n");
  RunFrames(2);
  ASSERT_NE(engine->debugger, nullptr);
  EXPECT_FALSE(engine->debugger->IsUsable());
  EXPECT_TRUE(engine->pendingDebuggerLog.empty());
}

TEST_F(DebuggerChannelTest, TheLogWrittenBeforeTheChannelOpensReachesItAsItsNewestMebibyte) {
  // A block that takes all that can wait.
  test::TestDebugger debugger(CVelmora::kPendingLogBytes * 2);
  StartWith("[stop]\n");
  // Debug mode 2 without the debug tag opens no channel: 3 MiB of lines wait.
  engine->debugMode = 2;
  // "%04d ", the 1018 dots and the line feed make 1024 bytes a line, so 3072 lines are 3 MiB.
  const std::string padding(1018, '.');
  for (int n = 0; n < 3 * 1024; ++n) engine->Log(0, "%04d %s", n, padding.c_str());
  ASSERT_EQ(engine->debugger, nullptr);
  Tag("debug", {{"mode", "2"}});
  RunFrames(1);
  debugger.Poll();
  std::string newest;
  for (int n = 2 * 1024; n < 3 * 1024; ++n) newest += std::to_string(n) + " " + padding + "\n";
  const Messages requests = debugger.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The size is checked first so a mismatch shows lengths, not two MiB-long strings.
  EXPECT_EQ(requests[0].size(), newest.size() + 1);
  EXPECT_TRUE(requests[0] == newest + "\0"s);
}

TEST_F(DebuggerChannelTest, TheEngineSaysExitWhenItGoesAwayUnlessAReplyIsStillPending) {
  {
    test::TestDebugger debugger;
    StartWith("[debug mode=2]\n[stop]\n");
    RunFrames(1);
    // Destroying the engine sends EXIT.
    engine.reset();
    debugger.Poll();
    EXPECT_EQ(debugger.Requests(), Messages{"EXIT\0"s});
  }
  test::TestDebugger debugger;
  StartWith("[debug mode=2]\n[debugprint data=last]\n[stop]\n");
  // Two frames send the log line; the engine goes while its reply is pending, so EXIT is only
  // queued and never seen.
  RunFrames(2);
  engine.reset();
  for (int poll = 0; poll < 3; ++poll) debugger.Poll();
  EXPECT_EQ(debugger.Requests(), Messages{"main.iet(2): debugprint last\n\0"s});
}

TEST_F(DebuggerChannelTest, SecretsStayMaskedInTheTraceSentToTheDebugger) {
  test::TestDebugger debugger;
  // Level 3 logs the var tag with its parameters.
  StartWith("[debug mode=2]\n[var name=t.sig system=hmac_sha1_base64 key=hushhush message=abc]\n[stop]\n", 3);
  RunFrames(2);
  debugger.Poll();
  const Messages requests = debugger.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The key's value shows as four asterisks, and its real text appears nowhere.
  EXPECT_NE(requests[0].find("main.iet(2): var key=\"****\" message=\"abc\""), std::string::npos)
      << requests[0];
  EXPECT_EQ(requests[0].find("hushhush"), std::string::npos);
}

TEST(DebuggerChannelProgramTest, TheProgramStreamsItsLogToARunningDebuggerAndSaysExitAtTheEnd) {
  test::TestDebugger debugger;
  ASSERT_TRUE(debugger.IsUsable());
  // Polling on its own thread lets the debugger reply while the program runs.
  debugger.StartPolling();
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "2"}, {"DEBUG_LEVEL", "1"}});
  // The wait lets the debugger answer the last log before the engine ends: "EXIT"
  // sent while a reply is pending would only be queued.
  game.Write("main.iet", "[debug mode=2]\n[debugprint data=hello]\n[nothing]\n[wait time=500]\n[exit]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Waits for the final EXIT with its zero byte.
  ASSERT_TRUE(debugger.WaitFor("EXIT\0"s));
  // The log stays in the game's character set.
  EXPECT_EQ(debugger.Requests(),
            (Messages{"main.iet(2): debugprint hello\n" +
                          platform::Utf8ToGameText(
                              "main.iet(3): [nothing] 未知のタグ、または未定義のマクロです。\n") +
                          "\0"s,
                      "EXIT\0"s}));
}

}  // namespace
}  // namespace velmora
