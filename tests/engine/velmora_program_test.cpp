// Scenario tests: the real program runs small games and its log is compared line by
// line, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using test::EngineRun;
using test::GameFolder;

// Every unknown-tag or undefined-macro line in the log ends with this text.
constexpr char kUnknown[] = "未知のタグ、または未定義のマクロです。";

// For example, Unknown("main.iet(1)", "a") gives main.iet(1): [a] followed by kUnknown.
std::string Unknown(const std::string& place, const std::string& command) {
  return place + ": [" + command + "] " + kUnknown;
}

// The log of the chapter game ("[あ]", a text line "テキスト" and a jump to
// "第一章.iet", which holds "[い]"), whichever character set the game is written in.
Lines ChapterGameLog() {
  // The same lines are expected for both character sets, because the log is in UTF-8 either way.
  return {
      "main.iet(1): あ",
      Unknown("main.iet(1)", "あ"),
      "main.iet(2): print data=\"テキスト\"",
      "main.iet(3): jump file=\"第一章.iet\"",
      "第一章.iet(1): い",
      Unknown("第一章.iet(1)", "い"),
  };
}

class VelmoraProgramTest : public ::testing::Test {
 protected:
  // Runs the game with logging on at `level` and expects a normal end.
  Lines Run(int level, const std::string& charset = "Shift_JIS") {
    // The ini is rewritten on every call, so one test can run the game several times with
    // different settings.
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", std::to_string(level)}, {"CHARSET", charset}});
    return test::RunToNormalEnd(game).Lines();
  }

  GameFolder game;
};

TEST_F(VelmoraProgramTest, JumpsAndCallsAcrossFiles) {
  game.Write("main.iet", "[call file=sub.iet label=hello]\n[jump file=other]\n[never]\n");
  game.Write("sub.iet", "[never]\n*hello\n[there]\n[return]\n");
  game.Write("other.iet", "[last]\n");
  // At level 3 each tag is traced before it runs. A call indents the callee's lines by two spaces.
  // [never] is not reached because the jump leaves main.iet.
  EXPECT_EQ(Run(3), (Lines{
                        "main.iet(1): call file=\"sub.iet\" label=\"hello\"",
                        "  sub.iet(3): there",
                        "  " + Unknown("sub.iet(3)", "there"),
                        "  sub.iet(4): return",
                        "main.iet(2): jump file=\"other\"",
                        "other.iet(1): last",
                        Unknown("other.iet(1)", "last"),
                    }));
}

TEST_F(VelmoraProgramTest, MacrosTakeTheirParametersAsLocalVariables) {
  game.Write("macro.iet",
             "*count\n"
             "[if estimate=$n>0]\n"
             "[tick n=$n]\n"
             "[count n=$n-1]\n"
             "[/if]\n"
             "[return]\n");
  // [count n=3] recurses through n=2 and n=1, and at n=0 the if is false. Each call level adds two
  // spaces, which gives three tick lines. After the calls, $n in [after] finds no n.
  game.Write("main.iet", "[count n=3]\n[after n=$n]\n");
  // Each call's n shadows its caller's; after the calls no n is left.
  EXPECT_EQ(Run(1), (Lines{
                        "  " + Unknown("macro.iet(3)", "tick"),
                        "    " + Unknown("macro.iet(3)", "tick"),
                        "      " + Unknown("macro.iet(3)", "tick"),
                        Unknown("main.iet(2)", "after"),
                    }));
}

TEST_F(VelmoraProgramTest, TheTraceShowsEachParameterAndWhatItExpandedTo) {
  game.Write("macro.iet", "*greet\n[show who=$name]\n[return]\n");
  game.Write("main.iet", "[greet name=World]\n");
  // A parameter that used a variable shows its text and then, in parentheses, what it expanded to.
  EXPECT_EQ(Run(3), (Lines{
                        "main.iet(1): greet name=\"World\"",
                        "  macro.iet(2): show who=\"$name\"(World)",
                        "  " + Unknown("macro.iet(2)", "show"),
                        "  macro.iet(3): return",
                    }));
}

TEST_F(VelmoraProgramTest, IfElseifElseTakeTheFirstTrueBranch) {
  game.Write("main.iet",
             "[if estimate=$1==2]\n"
             "[one]\n"
             "[elseif estimate=$2>1]\n"
             "[two]\n"
             "[else]\n"
             "[three]\n"
             "[/if]\n"
             "[if estimate=0]\n"
             "[four]\n"
             "[else]\n"
             "[five]\n"
             "[/if]\n");
  // $1==2 evaluated to 0 and $2>1 to 1, so only the elseif branch runs. A literal estimate is
  // shown with no parenthesised value.
  EXPECT_EQ(Run(3), (Lines{
                        "main.iet(1): if estimate=\"$1==2\"(0)",
                        "main.iet(3): elseif estimate=\"$2>1\"(1)",
                        "main.iet(4): two",
                        Unknown("main.iet(4)", "two"),
                        "main.iet(8): if estimate=\"0\"",
                        "main.iet(11): five",
                        Unknown("main.iet(11)", "five"),
                    }));
}

TEST_F(VelmoraProgramTest, ALoopEvaluatesItsConditionEachTimeRound) {
  // The engine marks a block read the second time it runs, which ends this loop after
  // one pass through its body.
  game.Write("main.iet",
             "[loop estimate=$s.status.alreadyread==0]\n"
             "[body]\n"
             "[/loop]\n"
             "[loop estimate=0]\n"
             "[never]\n"
             "[/loop]\n"
             "[after]\n");
  // The first loop's header is traced twice, with 1 and then 0. The second loop's body is skipped
  // without a trace.
  EXPECT_EQ(Run(3), (Lines{
                        "main.iet(1): loop estimate=\"$s.status.alreadyread==0\"(1)",
                        "main.iet(2): body",
                        Unknown("main.iet(2)", "body"),
                        "main.iet(1): loop estimate=\"$s.status.alreadyread==0\"(0)",
                        "main.iet(4): loop estimate=\"0\"",
                        "main.iet(7): after",
                        Unknown("main.iet(7)", "after"),
                    }));
}

TEST_F(VelmoraProgramTest, UnknownTagsAndMissingPlacesAreLoggedAndSkipped) {
  game.Write("main.iet", "[nosuch a=1]\n[jump label=nowhere]\n[call file=nofile.iet]\n[Return]\n[end]\n");
  // Each failure is logged and the script goes on to the next line. [Return] is unknown although
  // [return] works elsewhere, so tag names are matched case-sensitively.
  EXPECT_EQ(Run(1), (Lines{
                        Unknown("main.iet(1)", "nosuch"),
                        "main.iet(2): [jump file=\"\" label=\"nowhere\"] 指定された場所は見つかりません。",
                        "main.iet(3): [call file=\"nofile.iet\" label=\"\"] 指定された場所は見つかりません。",
                        Unknown("main.iet(4)", "Return"),
                        Unknown("main.iet(5)", "end"),
                    }));
}

TEST_F(VelmoraProgramTest, CompileWarningsCarryTheirFileAndLine) {
  game.Write("main.iet", "[a]\n[/if]\n\n[&nothing]\n[call file=sub.iet]\n");
  game.Write("sub.iet", "[b]\n\n[/loop]\n");
  // main.iet's compile warnings come before its first tag runs, so they precede the unknown [a].
  EXPECT_EQ(Run(1), (Lines{
                        "main.iet(2): /if に対応する if が見つかりません。",
                        "main.iet(4): 未知のプリプロセッサ &nothing が見つかりました。無視されます。",
                        Unknown("main.iet(1)", "a"),
                        // Compiled when called: logged inside the call.
                        "  sub.iet(3): /loop に対応する loop が見つかりません。",
                        "  " + Unknown("sub.iet(1)", "b"),
                    }));
}

TEST_F(VelmoraProgramTest, RunningOffTheEndOrReturningAtTheTopEndsTheGame) {
  game.Write("main.iet", "[return]\n[never]\n");
  // [return] with nothing to return to ends the game before [never], and a file holding only a
  // label runs off its end. Neither case logs anything at level 1.
  EXPECT_EQ(Run(1), Lines{});
  game.Write("main.iet", "*start\n");
  EXPECT_EQ(Run(1), Lines{});
}

TEST_F(VelmoraProgramTest, LevelsFilterTheLogAndDebugModeZeroLogsNothing) {
  game.Write("main.iet", "[a]\n");
  // Level 0 logs nothing even with debug mode on.
  EXPECT_EQ(Run(0), Lines{});
  game.WriteSystemIni({{"DEBUG_MODE", "0"}, {"DEBUG_LEVEL", "3"}});
  // RunEngine gives the exit code and raw output without Run's expectation of a normal end. Debug
  // mode 0 silences even level 3 here.
  EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
}

TEST_F(VelmoraProgramTest, AShiftJisGameLogsInUtf8AndFindsFilesByTheirNames) {
  // "[あ]", a text line "テキスト" and a jump to "第一章.iet", in Shift_JIS.
  game.Write("main.iet",
             "[\x82\xA0]\n"
             "\x83\x65\x83\x4C\x83\x58\x83\x67\n"
             "[jump file=\x91\xE6\x88\xEA\x8F\xCD.iet]\n");
  // The jump names this file in Shift_JIS bytes, while the test writes its name in UTF-8. The
  // engine must still find it.
  game.Write("第一章.iet", "[\x82\xA2]\n");  // "[い]"
  EXPECT_EQ(Run(3), ChapterGameLog());
}

TEST_F(VelmoraProgramTest, AUtf8GameLogsItsTextUnchanged) {
  game.Write("main.iet", "[あ]\nテキスト\n[jump file=第一章.iet]\n");
  game.Write("第一章.iet", "[い]\n");
  EXPECT_EQ(Run(3, "UTF-8"), ChapterGameLog());
}

TEST_F(VelmoraProgramTest, AMissingBootScriptStopsTheProgram) {
  // BOOT names a script that is never written. The program must exit nonzero without timing out,
  // and log nothing even at level 3.
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "3"}, {"BOOT", "start.iet"}});
  EngineRun run = test::RunEngine(game);
  EXPECT_FALSE(run.timedOut);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace velmora
