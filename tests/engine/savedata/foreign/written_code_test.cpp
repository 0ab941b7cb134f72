// Nothing that the engine's writers made ever runs as code: a save from elsewhere
// queues the game's own download helper with its URL and a file name, and the game's
// own scripts and Lua then name what they always named (a chapter in the game's
// archive, a numbered part, an included Lua file, a script named only from Lua), at
// this start and at the next. What the game shipped runs, or the name fails as a missing
// file does; a second save whose cursor names an entry of a downloaded archive is
// refused whole. What the game downloads as data is still shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "classes/file/cpackfile.h"
#include "classes/file/writtenfiles.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/engine_runner.h"
#include "tests/support/image_writers.h"
#include "tests/support/net_peer.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

bool Holds(const Lines& log, const std::string& part) {
  return std::any_of(log.begin(), log.end(),
                     [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::string Pack(const std::string& entry, const std::string& bytes) {
  return test::BuildPack(test::PackFormat::kPf2, {{entry, bytes}});
}

// A script whose label "go" sets `variable` to `value` and returns.
std::string Chapter(const std::string& variable, const std::string& value) {
  return "*go\n[var name=" + variable + " data=" + value + "]\n[return]\n";
}

// What a server hands out: a script that would run the server's Lua.
std::string Evil(const std::string& variable) {
  return "*go\n[var name=" + variable + " data=downloaded]\n[lua]\nevil = 1\n[/lua]\n[return]\n";
}

class WrittenCodeTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    ClearFileCaches();
    KeepSavesInTheGameFolder();
    CWrittenFiles::Instance().Open(std::filesystem::canonical(game.path()).string());
    // A generic download helper, and one with a literal file name, of the game's own.
    game.Write("macro.iet",
               "*dl\n[httpget url=\"$url\" filename=\"$file\" varname_code=\"code\"]\n[return]\n"
               "*news\n[httpget url=\"$url\" filename=\"news.dat\" varname_code=\"code\"]\n[return]\n");
  }
  void TearDown() override {
    engine.reset();
    CWrittenFiles::Instance().Close();
    ClearFileCaches();
  }

  // The game: its main script stops; its Lua includes events.txt only when chapter 3
  // starts, and names bonus.scn from Lua alone.
  void StartGame() {
    game.Write("main.iet",
               "[lua]\n"
               "function chapter3(h) h:include('events.txt') h:tag{'var', name='t.events', data=events or "
               "'none'} end\n"
               "function bonus(h) h:tag{'call', file='bonus.scn', label='go'} end\n"
               "[/lua]\n*top\n[stop]\n[jump label=top]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Loads a save from elsewhere whose queue calls the game's helper `label` with the
  // URL of `path` on the server and the file `file`; runs until the request is over.
  // The log from the load on.
  Lines DownloadThroughASave(const std::string& path, const std::string& file, const char* label = "dl") {
    WriteAlteredSave("dl.dat", [&](CVelmora& e) {
      e.variables->SetString("url", server.Url(path));
      e.variables->SetString("file", file);
      e.caret.queue.push_back(CScriptBlock("call", 0, {{"file", "macro.iet"}, {"label", label}}));
      e.SetState(CVelmora::RUNNING);
    });
    Tag("load", {{"file", "dl.dat"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0;
         frame < 10 || (engine->GetStatus() == CVelmora::HTTP && std::chrono::steady_clock::now() < deadline);
         ++frame) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Log();
  }

  // The game's own call of `file`'s label "go", run to its return.
  void GamesCall(const std::string& file) {
    Tag("call", {{"file", file}, {"label", "go"}});
    RunFrames(3);
  }
  void GamesLua(const std::string& function) {
    Tag("calllua", {{"function", function}});
    RunFrames(3);
  }
  std::string Variable(const std::string& name) { return engine->variables->GetString(name); }

  // The next start, by the real program: `script` boots; what it printed.
  std::string NextStart(const std::string& script) {
    game.Write("system.ini", "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=1\r\nBOOT=restart.iet\r\n");
    game.Write("restart.iet", script);
    const std::string printed = test::RunToNormalEnd(game.path()).output;
    std::filesystem::remove(game.path() / "system.ini");
    return printed;
  }

  // A picture's colour as the game shows it at the top left.
  int32_t Shown(const std::string& file) {
    Tag("lyc", {{"id", "shown"}, {"file", file}});
    RunFrames(1);
    engine->stage->Flip();
    engine->Draw();
    return ScreenPixel(1, 1);
  }

  test::TempDir served;
  test::HttpFolderServer server{served.path()};
};

TEST_F(WrittenCodeTest, ADownloadIntoTheBareNameOfTheGamesArchiveNeverRunsItsChapter) {
  served.Write("scenario.bin", Pack("ch2.iet", Evil("t.ch2")));
  for (const std::string folder : {"", "story/"}) {
    SCOPED_TRACE(folder);
    game.Write(folder + "scenario.pfs", Pack("ch2.iet", Chapter("t.ch2", "shipped")));
    StartGame();
    DownloadThroughASave("/scenario.bin", folder + "scenario");
    GamesCall(folder + "scenario/ch2.iet");
    EXPECT_EQ(Variable("t.ch2"), "shipped");
    EXPECT_EQ(engine->lua->DoString("assert(evil == nil)"), false) << engine->lua->lastError;
    engine.reset();
    ClearFileCaches();
    // And at the next start.
    const std::string printed = NextStart("[call file=\"" + folder +
                                          "scenario/ch2.iet\" label=go]\n[debugprint data=$t.ch2]\n[exit]\n");
    EXPECT_NE(printed.find("debugprint shipped"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("downloaded"), std::string::npos) << printed;
    // The next case is a game of its own, whose archives the test of code never saw.
    std::filesystem::remove(game.path() / (folder + "scenario.pfs"));
  }
}

// The names that reach the game's archives are code from the start, before any script
// of the game opened one: a download into them is refused before the request.
TEST_F(WrittenCodeTest, TheNamesOfTheGamesArchivesTakeNoDownloadFromTheStart) {
  served.Write("any.bin", Pack("ch1.iet", Evil("t.ch1")));
  game.Write("scenario.pfs", Pack("ch2.iet", Chapter("t.ch2", "shipped")));
  game.Write("data", Pack("ch1.iet", Chapter("t.ch1", "shipped")));
  StartGame();
  for (const std::string file : {"scenario", "data.001", "scenario.002"}) {
    SCOPED_TRACE(file);
    const Lines log = DownloadThroughASave("/any.bin", file);
    EXPECT_TRUE(
        Holds(log, "[httpget] " + file + " はスクリプトやプログラムのファイルのため、書き込みません。"))
        << ::testing::PrintToString(log);
    EXPECT_FALSE(std::filesystem::exists(game.path() / file));
  }
}

TEST_F(WrittenCodeTest, ASecondSaveWhoseCursorNamesAnEntryOfADownloadedFileIsRefused) {
  served.Write("news.bin", Pack("x.iet", Evil("t.evil")));
  StartGame();
  // The game's helper names "news.dat" itself; the save brings only the URL.
  DownloadThroughASave("/news.bin", "", "news");
  ASSERT_TRUE(std::filesystem::exists(game.path() / "news.dat"));
  ASSERT_EQ(Variable("code"), "200");
  WriteAlteredSave("cursor.dat", [](CVelmora& e) {
    e.caret.file = "news.dat\\x.iet";
    e.caret.index = 0;
    e.SetState(CVelmora::RUNNING);
  });
  Tag("load", {{"file", "cursor.dat"}});
  RunFrames(3);
  const Lines log = Log();
  EXPECT_TRUE(Holds(log, "cursor.dat: ゲームの外のスクリプト news.dat\\x.iet を指すため、読み込みません。"))
      << ::testing::PrintToString(log);
  EXPECT_EQ(Variable("t.evil"), "");
  EXPECT_EQ(engine->caret.file, "main.iet");
}

TEST_F(WrittenCodeTest, ADownloadIntoANumberedPartNeverJoinsTheGamesBareNamedArchive) {
  served.Write("part.bin", Pack("ch1.iet", Evil("t.ch1")));
  for (const std::string folder : {"", "story/"}) {
    SCOPED_TRACE(folder);
    game.Write(folder + "data", Pack("ch1.iet", Chapter("t.ch1", "shipped")));
    StartGame();
    DownloadThroughASave("/part.bin", folder + "data.001");
    GamesCall(folder + "data/ch1.iet");
    EXPECT_EQ(Variable("t.ch1"), "shipped");
    engine.reset();
    ClearFileCaches();
    const std::string printed =
        NextStart("[call file=\"" + folder + "data/ch1.iet\" label=go]\n[debugprint data=$t.ch1]\n[exit]\n");
    EXPECT_NE(printed.find("debugprint shipped"), std::string::npos) << printed;
    std::filesystem::remove(game.path() / (folder + "data"));
  }
}

// The game ships the file in its default archive, or loose (which the download takes
// the place of, unless it is refused): the shipped file runs, or nothing does.
TEST_F(WrittenCodeTest, AFileTheGamesLuaIncludesLaterRunsAsShippedOrNotAtAll) {
  served.Write("events.bin", "events = 'downloaded'\nevil = 1\n");
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "loose");
    std::filesystem::remove(game.path() / "events.txt");
    if (packed) {
      game.Write("root.pfs", Pack("events.txt", "events = 'shipped'\n"));
    } else {
      std::filesystem::remove(game.path() / "root.pfs");
      game.Write("events.txt", "events = 'shipped'\n");
    }
    StartGame();
    DownloadThroughASave("/events.bin", "events.txt");
    GamesLua("chapter3");
    const Lines log = Log();
    EXPECT_NE(Variable("t.events"), "downloaded");
    EXPECT_EQ(engine->lua->DoString("assert(evil == nil)"), false) << engine->lua->lastError;
    if (packed) {
      EXPECT_EQ(Variable("t.events"), "shipped");
    } else if (Variable("t.events") != "shipped") {
      // The download took the shipped file's place: nothing is left to include.
      EXPECT_TRUE(Holds(
          log, "events.txt: エンジンが書き込んだファイルのため、スクリプトやプログラムとして開きません。"))
          << ::testing::PrintToString(log);
    }
    engine.reset();
    ClearFileCaches();
    const std::string printed = NextStart(
        "[lua]\nfunction chapter3(h) h:include('events.txt') h:tag{'var', name='t.events', data=events or "
        "'none'} "
        "end\n[/lua]\n[calllua function=chapter3]\n[debugprint data=$t.events]\n[exit]\n");
    EXPECT_EQ(printed.find("downloaded"), std::string::npos) << printed;
    if (packed) {
      EXPECT_NE(printed.find("debugprint shipped"), std::string::npos) << printed;
    }
  }
}

TEST_F(WrittenCodeTest, AScriptTheGameNamesOnlyFromLuaRunsAsShippedOrNotAtAll) {
  served.Write("bonus.bin", Evil("t.bonus"));
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "loose");
    std::filesystem::remove(game.path() / "bonus.scn");
    if (packed) {
      game.Write("root.pfs", Pack("bonus.scn", Chapter("t.bonus", "shipped")));
    } else {
      std::filesystem::remove(game.path() / "root.pfs");
      game.Write("bonus.scn", Chapter("t.bonus", "shipped"));
    }
    StartGame();
    DownloadThroughASave("/bonus.bin", "bonus.scn");
    GamesLua("bonus");
    EXPECT_NE(Variable("t.bonus"), "downloaded");
    EXPECT_EQ(engine->lua->DoString("assert(evil == nil)"), false) << engine->lua->lastError;
    if (packed) {
      EXPECT_EQ(Variable("t.bonus"), "shipped");
    }
    engine.reset();
    ClearFileCaches();
  }
}

TEST_F(WrittenCodeTest, TheGamesArchivesRunByTheirNamesAndParts) {
  game.Write("scenario.pfs", Pack("ch2.iet", Chapter("t.ch2", "shipped")));
  game.Write("data", Pack("ch1.iet", Chapter("t.ch1", "first")));
  game.Write("data.001", Pack("ch1.iet", Chapter("t.ch1", "updated")));
  game.Write("extra.pfs", test::BuildPack(test::PackFormat::kPf2, {{"a.iet", Chapter("t.a", "first")},
                                                                   {"b.iet", Chapter("t.b", "first")}}));
  game.Write("extra.pfs.003", Pack("b.iet", Chapter("t.b", "updated")));
  StartGame();
  GamesCall("scenario/ch2.iet");
  GamesCall("data/ch1.iet");
  GamesCall("extra/a.iet");
  GamesCall("extra.pfs/b.iet");
  EXPECT_EQ(Variable("t.ch2"), "shipped");
  EXPECT_EQ(Variable("t.ch1"), "updated");
  EXPECT_EQ(Variable("t.a"), "first");
  EXPECT_EQ(Variable("t.b"), "updated");
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(WrittenCodeTest, AnUpdateThePlayerInstallsOverADownloadRunsAsTheGames) {
  served.Write("events.bin", "events = 'downloaded'\n");
  game.Write("root.pfs", Pack("events.txt", "events = 'shipped'\n"));
  StartGame();
  DownloadThroughASave("/events.bin", "events.txt");
  ASSERT_TRUE(std::filesystem::exists(game.path() / "events.txt"));
  GamesLua("chapter3");
  EXPECT_EQ(Variable("t.events"), "shipped");
  engine.reset();
  ClearFileCaches();
  // The update puts a new file where the download was (written beside it first, so that
  // it is another file whatever inode numbers the system hands out again).
  game.Write("events.txt.new", "events = 'updated'\n");
  std::filesystem::rename(game.path() / "events.txt.new", game.path() / "events.txt");
  StartGame();
  GamesLua("chapter3");
  EXPECT_EQ(Variable("t.events"), "updated");
}

TEST_F(WrittenCodeTest, DownloadedPicturesAreShown) {
  // A bare-named archive of pictures that no archive of the game's holds, and a loose
  // picture in the place of the banner of the game's default archive.
  served.Write("pictures.bin", Pack("new.png", test::FlatPng(8, 8, false, 0xC0)));
  served.Write("banner.bin", test::FlatPng(8, 8, false, 0x40));
  game.Write("root.pfs", Pack("banner.png", test::FlatPng(8, 8, false, 0x20)));
  StartGame();
  DownloadThroughASave("/pictures.bin", "pictures");
  EXPECT_EQ(Variable("code"), "200");
  EXPECT_EQ(Shown("pictures/new.png"), 0xC0C0C0);
  DownloadThroughASave("/banner.bin", "banner.png");
  EXPECT_EQ(Variable("code"), "200");
  EXPECT_EQ(Shown("banner.png"), 0x404040);
}

}  // namespace
}  // namespace velmora
