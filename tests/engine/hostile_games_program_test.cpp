// Scenario tests of games written by an attacker or by a careless author: the real
// program runs them and must not be led to write outside its folders, must end a
// runaway script without an abort, and must still end as a close does when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/image_writers.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

const char kCannotWrite[] = "main.iet(1): 書き込み先ファイルが作成できません。";
// Full-screen layers of one picture, as many as case 1 of a save from elsewhere made:
// drawn whole in this build, their frame takes many times kFrameLimit (20,000 of them
// took 80 s on a shared machine of 8 cores).
constexpr int kManyLayers = 50000;
constexpr std::chrono::milliseconds kFrameLimit{20000};

// The game lives in a folder of a scratch folder, so that a write that escapes the
// game lands where the test sees it (and removes it).
class HostileGameTest : public ::testing::Test {
 protected:
  HostileGameTest() { fs::create_directories(game); }

  void WriteIni(const Settings& extra = {}) {
    std::string text = "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=1\r\nSAVEPATH=saves\r\n";
    for (const auto& [key, value] : extra) text += key + "=" + value + "\r\n";
    Write("system.ini", text);
  }
  void Write(const std::string& relative, const std::string& bytes) { root.Write("game/" + relative, bytes); }
  test::EngineRun Run(const std::string& script) {
    Write("main.iet", script);
    return test::RunToNormalEnd(game);
  }

  test::TempDir root;
  fs::path game = root.path() / "game";
};

TEST_F(HostileGameTest, ALoneLeadByteBeforeABackslashCannotLeadAFileCommandOutOfTheGame) {
  WriteIni({{"CHARSET", "utf-8"}});
  // A folder named by the lone lead byte 0xC3 (a first copy could make it). Each
  // "\xC3\..\" goes into it and back; the "..\" after them leaves the game. In the
  // script every backslash is written twice: one escapes the other.
  fs::create_directory(game / "\xC3");
  root.Write("victim.txt", "kept");
  const std::string climb = "\xC3\\\\..\\\\\xC3\\\\..\\\\..\\\\";
  test::EngineRun run = Run("[file command=copy src=main.iet dst=\"" + climb + "escaped.txt\"]\n" +
                            "[file command=delete target=\"" + climb + "victim.txt\"]\n");
  EXPECT_EQ(run.Lines(), (Lines{kCannotWrite}));
  EXPECT_FALSE(fs::exists(root.path() / "escaped.txt"));
  EXPECT_EQ(root.Read("victim.txt"), "kept");
}

TEST_F(HostileGameTest, LinksTheGameShipsCannotLeadAFileCommandElsewhere) {
  WriteIni();
  fs::create_directory(root.path() / "elsewhere");
  root.Write("elsewhere/victim.txt", "kept");
  fs::create_directory_symlink(root.path() / "elsewhere", game / "door");
  // A link as the file itself, leading to a file that does not exist yet.
  fs::create_symlink(root.path() / "planted.txt", game / "planted.txt");
  test::EngineRun run =
      Run("[file command=copy src=main.iet dst=door\\\\copied.txt]\n[file command=delete "
          "target=door\\\\victim.txt]\n"
          "[file command=copy src=main.iet dst=planted.txt]\n");
  EXPECT_EQ(run.Lines(), (Lines{kCannotWrite, "main.iet(3): 書き込み先ファイルが作成できません。"}));
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere/copied.txt"));
  EXPECT_EQ(root.Read("elsewhere/victim.txt"), "kept");
  EXPECT_FALSE(fs::exists(root.path() / "planted.txt"));
}

TEST_F(HostileGameTest, LinksTheSaveFolderHoldsCannotLeadAScreenshotElsewhere) {
  WriteIni();
  fs::create_directories(game / "saves");
  fs::create_directory(root.path() / "elsewhere");
  fs::create_directory_symlink(root.path() / "elsewhere", game / "saves/linkout");
  fs::create_symlink(root.path() / "planted.png", game / "saves/planted.png");
  Run("[wait time=50]\n[takess]\n[savess file=linkout/via_link]\n[savess file=planted]\n[savess "
      "file=kept]\n");
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere/via_link.png"));
  EXPECT_FALSE(fs::exists(root.path() / "planted.png"));
  EXPECT_TRUE(fs::exists(game / "saves/kept.png"));
}

// A FIFO (or a device) where a picture, a script or a sound should be would hold the
// engine in its open for ever: only regular files open.
TEST_F(HostileGameTest, AFifoInTheGameFolderIsNoFileAndDoesNotHoldTheEngine) {
  WriteIni();
  fs::create_directory(game / "image");
  for (const char* name : {"image/fifo.png", "fifo.iet", "fifo.ogg"})
    ASSERT_EQ(mkfifo((game / name).c_str(), 0600), 0) << name;
  const test::EngineRun run =
      Run("[lyc id=a file=\"image/fifo.png\"]\n[call file=fifo.iet]\n[seplay file=fifo.ogg id=1]\n"
          "[debugprint data=after]\n");
  EXPECT_FALSE(run.timedOut);
  const Lines lines = run.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "main.iet(4): debugprint after");
  EXPECT_EQ(
      lines.front(),
      "main.iet(1): [lyc file=\"image/fifo.png\"] 指定されたファイルは見つからないか、非対応形式です。");
}

TEST_F(HostileGameTest, WritersNeverFollowALinkInThePlaceOfTheirTemporaryFile) {
  WriteIni();
  root.Write("victim.txt", "kept");
  fs::create_directories(game / "saves");
  for (const char* temporary : {"copy.txt.tmp", "saves/saveg.dat.tmp", "saves/system.dat.tmp"})
    fs::create_symlink(root.path() / "victim.txt", game / temporary);
  Run("[var name=g.count data=5]\n[file command=copy src=main.iet dst=copy.txt]\n");
  EXPECT_EQ(root.Read("victim.txt"), "kept");
  EXPECT_EQ(root.Read("game/copy.txt").substr(0, 5), "[var ");
  EXPECT_EQ(root.Read("game/saves/saveg.dat").substr(0, 4), "BOWG");
  EXPECT_EQ(root.Read("game/saves/system.dat").substr(0, 4), "BOWX");
}

TEST_F(HostileGameTest, RunawayRecursionIsRefusedAtItsDepthAndUnwinds) {
  WriteIni();
  const std::string refused = "呼び出しが10000段を超えるため、呼び出しません。";
  // A label that calls itself: refused once, then every level returns.
  Lines lines = Run("[var name=g.count data=5]\n*again\n[call label=again]\n").Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("main.iet(3): [call] " + refused), std::string::npos) << lines[0].substr(0, 200);
  EXPECT_TRUE(fs::exists(game / "saves/saveg.dat"));

  // A macro that expands into itself.
  Write("macro.iet", "*again\n[again]\n[return]\n");
  lines = Run("[again]\n[debugprint data=back]\n").Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("macro.iet(2): [again] " + refused), std::string::npos) << lines[0].substr(0, 200);
  EXPECT_EQ(lines[1], "main.iet(2): debugprint back");
}

TEST_F(HostileGameTest, ATextThatDoublesWithoutEndStopsAtItsLimit) {
  WriteIni();
  // 2^24 bytes are allowed; the 25th and 26th doubling are refused, and the text
  // keeps its last length.
  const Lines lines = Run("[var name=s data=x]\n[var name=i data=0]\n*twice\n[var name=s data=$s+s]\n"
                          "[var name=i data=$i+1]\n[if estimate=$i<26]\n[jump label=twice]\n[/if]\n"
                          "[var name=n system=length source=$s]\n[debugprint data=$n]\n")
                          .Lines();
  const std::string refused = "main.iet(4): [var] 文字列が16777216バイトを超えるため、タグを実行しません。";
  EXPECT_EQ(lines, (Lines{refused, refused, "main.iet(10): debugprint 16777216"}));
}

// A game that never waits is ended by SIGTERM as a close ends it: the loop leaves the
// frame, the window closes and the game-wide data is written.
TEST_F(HostileGameTest, LoopsThatNeverWaitStillEndWhenTheProgramIsAskedTo) {
  WriteIni();
  const std::pair<const char*, std::string> loops[] = {
      {"a jump back", "*again\n[jump label=again]\n"},
      {"an if left open, which starts the file over", "[if estimate=0]\n"},
      {"Lua without end", "[calllua function=spin]\n"},
      {"Lua that catches every error", "[calllua function=stubborn]\n"},
  };
  const std::string lua =
      "[lua]\nfunction spin() while true do end end\n"
      "function stubborn() while true do pcall(function() while true do end end) end end\n[/lua]\n";
  for (const auto& [what, loop] : loops) {
    SCOPED_TRACE(what);
    fs::remove_all(game / "saves");
    Write("main.iet", lua + "[var name=g.count data=5]\n[debugprint data=looping]\n" + loop);
    test::EngineProcess engine(game);
    ASSERT_TRUE(engine.WaitForOutput("debugprint looping\n"));
    engine.Signal(SIGTERM);
    const test::EngineRun run = engine.Wait();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(fs::exists(game / "saves/saveg.dat"));
  }
}

// Signals SIGTERM once the game's Lua says it is about to run its tag: the tag does not
// run, and the program ends as a close ends it.
void ExpectTheTagGivenUpOnSigterm(const fs::path& game) {
  test::EngineProcess engine(game);
  ASSERT_TRUE(engine.WaitForOutput("Lua: evaluating\n"));
  engine.Signal(SIGTERM);
  const test::EngineRun run = engine.Wait();
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(),
            (Lines{"Lua: evaluating", "main.iet(-1): [var] 終了が求められたため、タグを実行しません。"}));
  EXPECT_TRUE(fs::exists(game / "saves/saveg.dat"));
}

// A parameter whose "$" rounds never repeat is given up on SIGTERM too, and the program
// ends as a close ends it. The Lua function says it is about to run the tag; nothing
// between that and the rounds looks for the request, so the signal comes while they run.
TEST_F(HostileGameTest, AParameterEvaluatedWithoutEndStillEndsWhenTheProgramIsAskedTo) {
  WriteIni();
  // Each round adds a kilobyte.
  Write("main.iet", "[var name=v data=\"v+'\"]\n[var name=w data=\"" + std::string(1024, 'a') +
                        "'+w\"]\n[var name=g.count data=5]\n"
                        "[lua]\nfunction evaluate(lua)\n  lua:debug('evaluating')\n"
                        "  lua:tag{ 'var', name = 't.x', data = \"" +
                        std::string(20000, '$') + "v+'a'+w\" }\nend\n[/lua]\n[calllua function=evaluate]\n");
  ExpectTheTagGivenUpOnSigterm(game);
}

// A frame that draws many layers of the game's own hears the request between them: the
// program ends as a close ends it, its shutdown included, long before the frame would
// have ended (drawn whole, it takes minutes in this build). The time from
// the signal to the end is an outer bound for a busy machine; the release build's is
// measured in bench/frame_area_bench.cpp.
TEST_F(HostileGameTest, AFrameOfManyLayersStillEndsWhenTheProgramIsAskedTo) {
  WriteIni();
  Write("bg.png", test::FlatPng(800, 600, false, 0x40));
  // Half transparent, so that each layer is blended over the whole screen.
  Write("main.iet",
        "[lua]\nfunction make(lua)\n  for i = 1, " + std::to_string(kManyLayers) +
            " do lua:tag{ 'lyc', id = 'g.l' .. i, file = 'bg' } end\nend\n[/lua]\n"
            "[calllua function=make]\n[lyprop id=g alpha=128]\n[flip]\n[debugprint data=drawing]\n[stop]\n");
  test::EngineProcess engine(game, {"/fsr"});
  ASSERT_TRUE(engine.WaitForOutput("debugprint drawing\n"));
  // The frame that draws them follows the update that printed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto sent = std::chrono::steady_clock::now();
  engine.Signal(SIGTERM);
  const test::EngineRun run = engine.Wait(kFrameLimit);
  const auto taken = std::chrono::steady_clock::now() - sent;
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_LT(taken, kFrameLimit);
  EXPECT_TRUE(fs::exists(game / "saves/saveg.dat"));
}

// A single evaluation, without rounds, hears the request too: here the compile of an
// expression of a million words, inside the work bound, longer than the signal takes.
TEST_F(HostileGameTest, ALongCompileStillEndsWhenTheProgramIsAskedTo) {
  WriteIni();
  Write("main.iet",
        "[var name=g.count data=5]\n"
        "[lua]\nfunction evaluate(lua)\n  lua:debug('evaluating')\n"
        "  lua:tag{ 'var', name = 't.x', data = '$' .. string.rep('a+', 500000) .. 'a' }\nend\n[/lua]\n"
        "[calllua function=evaluate]\n");
  ExpectTheTagGivenUpOnSigterm(game);
}

// The loops of var operations hear the request too: an implode over a saved size of two
// thousand million rounds, and an explode whose long separator nearly matches at every
// byte of a megabyte.
TEST_F(HostileGameTest, LoopsOfVarOperationsStillEndWhenTheProgramIsAskedTo) {
  WriteIni();
  const std::pair<const char*, const char*> operations[] = {
      {"implode", "system = 'implode', source = 'a', delimiter = ''"},
      {"explode",
       "system = 'explode', source = string.rep('a', 1048576), delimiter = string.rep('a', 4096) .. 'b'"},
  };
  for (const auto& [what, parameters] : operations) {
    SCOPED_TRACE(what);
    fs::remove_all(game / "saves");
    Write("main.iet", std::string("[var name=a.size data=2147483647]\n[var name=g.count data=5]\n"
                                  "[lua]\nfunction evaluate(lua)\n  lua:debug('evaluating')\n"
                                  "  lua:tag{ 'var', name = 't.x', ") +
                          parameters + " }\nend\n[/lua]\n[calllua function=evaluate]\n");
    ExpectTheTagGivenUpOnSigterm(game);
  }
}

}  // namespace
}  // namespace velmora
