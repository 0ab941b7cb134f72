// Scenario tests of the flow and control tags: the real program runs small games and
// its log is compared line by line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/test_plugins.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Each test writes a system ini and main.iet into its own game folder, runs the real program to
// its end through RunEngine, and compares the returned log lines; `elapsed` keeps the duration of
// the latest run.
class FlowTagsProgramTest : public ::testing::Test {
 protected:
  // Runs main.iet with logging at `level` and expects a normal end.
  Lines Run(const std::string& script, int level = 1) {
    // The level written here decides which debugprint lines appear: at 1, a debugprint with
    // level=2 stays silent.
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", std::to_string(level)}});
    game.Write("main.iet", script);
    // The clock spans the whole process, startup and exit included, so tests can only check a
    // lower bound.
    const auto start = std::chrono::steady_clock::now();
    test::EngineRun run = test::RunEngine(game);
    elapsed = std::chrono::steady_clock::now() - start;
    // A run that hangs is reported, not thrown, so both checks still report; errors are printed
    // when the exit code fails.
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.Lines();
  }

  test::GameFolder game;
  std::chrono::steady_clock::duration elapsed{};
};

TEST_F(FlowTagsProgramTest, TimedWaitsHoldTheScriptOnTheRealClock) {
  EXPECT_EQ(Run("[debugprint data=before]\n[wait time=300]\n[wait]\n[wait input=2 time=50]\n"
                "[debugprint data=after]\n"),
            (Lines{"main.iet(1): debugprint before", "main.iet(5): debugprint after"}));
  // 350 ms is the 300 of the first timed wait plus the 50 of the input wait.
  EXPECT_GE(elapsed, std::chrono::milliseconds(350));
}

TEST_F(FlowTagsProgramTest, WaitsThatNothingWouldEndDoNotHangTheGame) {
  EXPECT_EQ(Run("[wait scenario=5 time=100]\n[wait scenario=9]\n[wait se=none]\n[wait video=nothing]\n"
                "[debugprint data=done]\n"),
            (Lines{"main.iet(5): debugprint done"}));
}

TEST_F(FlowTagsProgramTest, ExitEndsTheGameAtOnce) {
  EXPECT_EQ(Run("[debugprint data=one]\n[exit]\n[debugprint data=never]\n"),
            (Lines{"main.iet(1): debugprint one"}));
}

TEST_F(FlowTagsProgramTest, DebugPrintAndDebugFollowTheLevels) {
  EXPECT_EQ(Run("[debugprint data=zero]\n[debugprint level=2 data=hidden]\n[debug level=2]\n"
                "[debugprint level=2 data=shown]\n[debug mode=0]\n[debugprint data=off]\n"),
            (Lines{"main.iet(1): debugprint zero", "main.iet(4): debugprint shown"}));
}

TEST_F(FlowTagsProgramTest, TheTagTagBuildsABlockAtRunTime) {
  EXPECT_EQ(
      Run("[var name=who data=world]\n[tag data=\"debugprint,data,$who\"]\n[tag data=debugprint,data]\n"),
      (Lines{"main.iet(0): debugprint world", "main.iet(3): パラメータが不正です。"}));
}

TEST_F(FlowTagsProgramTest, FileCopiesAndDeletesInsideTheGame) {
  game.Write("source.txt", "text");
  game.Write("old.txt", "old");
  // The copy creates the missing copies folder; only the missing source is logged.
  EXPECT_EQ(
      Run("[file command=copy src=source.txt dst=copies/copy.txt]\n[file command=delete target=old.txt]\n"
          "[file command=copy src=missing.txt dst=x.txt]\n"),
      (Lines{"main.iet(3): ファイルが見つかりません。"}));
  EXPECT_EQ(game.Read("copies/copy.txt"), "text");
  EXPECT_FALSE(std::filesystem::exists(game.path() / "old.txt"));
}

TEST_F(FlowTagsProgramTest, CallNativeCallsAPlugInOfTheGame) {
  // The script names plugin.dll while only plugin.so is in the folder, yet the call reaches it; an
  // unknown method leaves r empty.
  std::filesystem::copy_file(test::TestPluginPath("test_plugin.so"), game.path() / "plugin.so");
  EXPECT_EQ(Run("[callnative module=plugin.dll method=Echo param=hi result=r]\n[debugprint data=$r]\n"
                "[callnative module=plugin.so method=Missing result=r]\n[debugprint data=$r]\n"),
            (Lines{"main.iet(2): debugprint echo:hi", "main.iet(4): debugprint "}));
}

TEST_F(FlowTagsProgramTest, MacroFilesComeAndGo) {
  game.Write("extra.iet", "*greet\n[debugprint data=$who]\n[return]\n");
  // Lines run from the macro file are indented by two spaces; after macrodel the same tag is
  // unknown.
  EXPECT_EQ(Run("[macroadd file=extra.iet]\n[greet who=you]\n[macrodel file=extra.iet]\n[greet who=you]\n"),
            (Lines{"  extra.iet(2): debugprint you",
                   "main.iet(4): [greet] 未知のタグ、または未定義のマクロです。"}));
}

TEST_F(FlowTagsProgramTest, StopAndTheClickWaitHoldTheGameUntilItIsClosed) {
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  game.Write("main.iet", "[debugprint data=waiting]\n[stop]\n[debugprint data=never]\n");
  // Run would wait for an end that never comes, so the process is started directly and signalled
  // only after its first line shows the stop is reached.
  test::EngineProcess engine(game.path());
  ASSERT_TRUE(engine.WaitForOutput("debugprint waiting\n"));
  // Held, the game ends only when it is asked to close (here by the session's request).
  engine.Signal(SIGTERM);
  test::EngineRun run = engine.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(1): debugprint waiting"}));
}

}  // namespace
}  // namespace velmora
