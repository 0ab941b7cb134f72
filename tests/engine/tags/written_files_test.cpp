// The record of what the engine's writers made, on a running game: the game's own
// downloads and file operations keep working and are recorded, and a name that an
// expression chose (or the game's Lua gave) touches only what writers made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "classes/file/writtenfiles.h"
#include "engine/cvelmora.h"
#include "platform/file/native_file.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/net_peer.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class WrittenFilesGameTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    Set("ini.Width", 64);
    Set("ini.Height", 48);
    // The game's own helpers: a download and a delete of whatever its variables name.
    game.Write("macro.iet",
               "*dl\n[httpget url=\"$url\" filename=\"$file\" varname_code=\"code\"]\n[return]\n"
               "*del\n[file command=delete target=\"$file\"]\n[return]\n");
    game.Write("main.iet",
               "*top\n[stop]\n[jump label=top]\n"
               "[lua]\n"
               "function luadelete(h) h:tag{'file', command='delete', target=h:var('f')} end\n"
               "function luaqueue(h) h:enqueueTag{'file', command='delete', target=h:var('f')} end\n"
               "[/lua]\n");
    // An archive the game ships under a bare name.
    game.Write("data", "pf3 the game's chapters");
    game.Write("banner.png", test::FlatPng(4, 4, false, 0x20));
    ASSERT_FALSE(Start());
    RunFrames(2);
    Log();
  }

  void RunUntilNotWaiting() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine->GetStatus() == CVelmora::HTTP && std::chrono::steady_clock::now() < deadline) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RunFrames(1);
  }
  // The game's own download of `url` into the file its variable `file` names.
  void Download(const std::string& url, const std::string& file) {
    engine->variables->SetString("url", url);
    engine->variables->SetString("file", file);
    Tag("call", {{"file", "macro.iet"}, {"label", "dl"}});
    RunFrames(1);
    RunUntilNotWaiting();
  }
  std::string Code() { return engine->variables->GetString("code"); }

  test::TempDir site;
};

TEST_F(WrittenFilesGameTest, TheGamesOwnDownloadsOfAPictureATextAndASoundAreUsedAfterwards) {
  site.Write("title.png", test::FlatPng(64, 48, false, 0xFF));
  site.Write("notes.txt", "the news of the day");
  site.Write("ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(22050, 1, 22050, 440.0, 8000))));
  game.Write("same.txt", "the news of the day");
  test::HttpFolderServer server(site.path());
  for (const char* name : {"title.png", "notes.txt", "ping.wav"}) {
    SCOPED_TRACE(name);
    Download(server.Url(std::string("/") + name), name);
    EXPECT_EQ(Code(), "200");
    EXPECT_EQ(game.Read(name), site.Read(name));
    EXPECT_TRUE(IsWrittenFile(name));
  }
  Tag("lyc", {{"id", "title"}, {"file", "title.png"}});
  engine->stage->Flip();
  engine->Draw();
  EXPECT_EQ(ScreenPixel(10, 10), 0xFFFFFF);
  Tag("var", {{"name", "downloaded"}, {"system", "file_crc"}, {"file", "notes.txt"}});
  Tag("var", {{"name", "shipped"}, {"system", "file_crc"}, {"file", "same.txt"}});
  EXPECT_NE(engine->variables->GetString("downloaded"), "");
  EXPECT_EQ(engine->variables->GetString("downloaded"), engine->variables->GetString("shipped"));
  Tag("seplay", {{"id", "ping"}, {"file", "ping.wav"}});
  Tag("var", {{"name", "sound"}, {"system", "get_sound_info"}, {"id", "ping"}});
  EXPECT_EQ(engine->variables->GetInt("sound.playing"), 1);
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(WrittenFilesGameTest, AnExpressionDeletesWhatADownloadMadeButNoFileTheGameShipped) {
  site.Write("news.dat", "news");
  test::HttpFolderServer server(site.path());
  Download(server.Url("/news.dat"), "news.dat");
  ASSERT_EQ(Code(), "200");
  ASSERT_TRUE(fs::exists(game.path() / "news.dat"));
  Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
  RunFrames(2);
  EXPECT_FALSE(fs::exists(game.path() / "news.dat"));
  EXPECT_EQ(Log(), Lines{});

  // A shipped file, named by the game's own delete helper, by its Lua, by what its Lua
  // queues and by the handler that a tag built from an expression's text left (the end of
  // a tween). Each case starts with the file as shipped. The shipped archive "data" is
  // refused the same way, and before that as a name of code (its bare name reaches it).
  Tag("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
  Log();
  const std::string refusal = " はゲームが持つファイルで、名前を式が決めたため、削除しません。";
  struct Case {
    const char* what;
    const char* file;
    std::function<void()> run;
    std::string line;
  };
  const Case cases[] = {
      {"the macro", "banner.png",
       [&] {
         engine->variables->SetString("file", "banner.png");
         Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
         RunFrames(2);
       },
       "  macro.iet(5): [file] banner.png" + refusal},
      {"the macro, the shipped archive", "data",
       [&] {
         engine->variables->SetString("file", "data");
         Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
         RunFrames(2);
       },
       "  macro.iet(5): [file] data はスクリプトやプログラムのファイルのため、削除しません。"},
      {"Lua's tag", "banner.png",
       [&] {
         engine->variables->SetString("f", "BANNER.PNG");
         Tag("calllua", {{"function", "luadelete"}});
       },
       "main.iet(-1): [file] BANNER.PNG" + refusal},
      {"Lua's enqueueTag", "banner.png",
       [&] {
         engine->variables->SetString("f", "banner.png");
         Tag("calllua", {{"function", "luaqueue"}});
         engine->SetState(CVelmora::RUNNING);
         RunFrames(2);
       },
       "main.iet(-1): [file] banner.png" + refusal},
      {"a tween's handler", "banner.png",
       [&] {
         engine->variables->SetString(
             "t",
             "lytween,id,a,param,left,from,0,to,4,time,32,handler,file,command,delete,target,banner.png");
         Tag("tag", {{"data", "$t"}});
         RunFrames(10);
       },
       "  (0): [file] banner.png" + refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shipped = game.Read(c.file);
    c.run();
    EXPECT_EQ(game.Read(c.file), shipped);
    EXPECT_EQ(Log(), Lines{c.line});
    if (!fs::exists(game.path() / c.file)) game.Write(c.file, shipped);
  }
}

// A handler that a tag built from an expression's text left is kept in a save, and
// still chooses its names when the save is loaded.
TEST_F(WrittenFilesGameTest, AHandlerThatABuiltTagLeftStaysChosenThroughASave) {
  const std::string shipped = game.Read("banner.png");
  engine->variables->SetString("t", "setonautomodein,handler,file,command,delete,target,banner.png");
  Tag("tag", {{"data", "$t"}});
  Tag("save", {{"file", "slot1.dat"}});
  Tag("delonautomodein", {});
  Tag("load", {{"file", "slot1.dat"}});
  RunFrames(2);
  const CScriptBlock& kept = engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN];
  ASSERT_NE(kept.params.find("handler"), kept.params.end());
  Log();
  engine->SetAutoMode(true, true);
  RunFrames(2);
  EXPECT_EQ(game.Read("banner.png"), shipped);
  const Lines log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find("[file] banner.png はゲームが持つファイルで、名前を式が決めたため、削除しません。"),
            std::string::npos)
      << log[0];
}

TEST_F(WrittenFilesGameTest, ACopyOrADownloadOverAShippedFileByAnExpressionAsksNothingOfTheServer) {
  const std::string banner = game.Read("banner.png");
  test::ScriptedPeer peer(
      {{test::ReadRequest(), test::Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nevil")}});
  Download(peer.Url("/banner.png"), "banner.png");
  EXPECT_EQ(Code(), "-1");
  EXPECT_EQ(Log(), Lines{"  macro.iet(2): [httpget] banner.png "
                         "はゲームが持つファイルで、名前を式が決めたため、書き込みません。"});
  engine->variables->SetString("dst", "Banner.png");
  Tag("file", {{"command", "copy"}, {"src", "data"}, {"dst", "$dst"}});
  EXPECT_EQ(
      Log(),
      Lines{
          "main.iet(3): [file] Banner.png はゲームが持つファイルで、名前を式が決めたため、書き込みません。"});
  EXPECT_EQ(peer.Received(0), "");
  EXPECT_EQ(game.Read("banner.png"), banner);
  // A new file by such a name is made, and a copy may read any file.
  engine->variables->SetString("dst", "copy of data");
  engine->variables->SetString("src", "data");
  Tag("file", {{"command", "copy"}, {"src", "$src"}, {"dst", "$dst"}});
  EXPECT_EQ(game.Read("copy of data"), game.Read("data"));
  EXPECT_TRUE(IsWrittenFile("copy of data"));
  // And the game's own literal name replaces its file as ever.
  Tag("file", {{"command", "copy"}, {"src", "data"}, {"dst", "banner.png"}});
  EXPECT_EQ(game.Read("banner.png"), game.Read("data"));
  EXPECT_EQ(Log(), Lines{});
}

// What each writer made is known by the file it left: an expression may delete it; once
// an update that the player installs puts a file of its own in its place, that file is
// the game's.
TEST_F(WrittenFilesGameTest, EachWritersFileIsTheWritersUntilAnUpdateReplacesIt) {
  site.Write("news.dat", "news");
  test::HttpFolderServer server(site.path());
  Tag("takess", {});
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"news.dat", [&] { Download(server.Url("/news.dat"), "news.dat"); }},
      {"copy.png",
       [&] {
         Tag("file", {{"command", "copy"}, {"src", "banner.png"}, {"dst", "copy.png"}});
       }},
      {"shot.png",
       [&] {
         Tag("savess", {{"file", "shot.png"}, {"width", "16"}, {"height", "12"}});
       }},
      {"slot1.dat",
       [&] {
         Tag("save", {{"file", "slot1.dat"}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->variables->SetString("file", c.name);
    c.write();
    ASSERT_TRUE(fs::exists(game.path() / c.name));
    EXPECT_TRUE(IsWrittenFile(c.name));
    Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
    RunFrames(2);
    EXPECT_FALSE(fs::exists(game.path() / c.name));
    EXPECT_EQ(Log(), Lines{});

    c.write();
    // As an installer puts it there: a new file renamed over the old one.
    game.Write(std::string(c.name) + ".new", "the update's file");
    fs::rename(game.path() / (std::string(c.name) + ".new"), game.path() / c.name);
    platform::ForgetFolderListings();
    EXPECT_FALSE(IsWrittenFile(c.name));
    engine->variables->SetString("file", c.name);
    Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
    RunFrames(2);
    EXPECT_EQ(game.Read(c.name), "the update's file");
    EXPECT_EQ(Log(), Lines{"  macro.iet(5): [file] " + std::string(c.name) +
                           " はゲームが持つファイルで、名前を式が決めたため、削除しません。"});
  }
}

// Where the record cannot be kept (here: its folder is open to others), a file that a
// script names is not written, and no server is asked for it; the saves are.
TEST_F(WrittenFilesGameTest, WithoutARecordTheGamesWritesAreRefusedBeforeAnyRequestButSavesAreWritten) {
  const fs::path records = userData.path() / "velmora" / "written";
  fs::create_directories(records);
  fs::permissions(records, fs::perms::all);
  CWrittenFiles::Instance().Close();
  CWrittenFiles::Instance().OpenForGame();
  ASSERT_FALSE(CWrittenFiles::Instance().IsKept());
  test::ScriptedPeer peer(
      {{test::ReadRequest(), test::Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnews")}});
  Tag("httpget", {{"url", peer.Url("/news.dat")}, {"filename", "news.dat"}, {"varname_code", "code"}});
  RunUntilNotWaiting();
  Tag("file", {{"command", "copy"}, {"src", "banner.png"}, {"dst", "copy.png"}});
  EXPECT_EQ(Code(), "-1");
  EXPECT_EQ(peer.Received(0), "");
  EXPECT_FALSE(fs::exists(game.path() / "news.dat"));
  EXPECT_FALSE(fs::exists(game.path() / "copy.png"));
  EXPECT_EQ(Log(), Lines{"main.iet(3): [httpget] news.dat "
                         "を書き込みません。書き込んだファイルの記録を残せないため、スクリプトが名前を決める"
                         "ファイルは書き込みません。"});
  Tag("save", {{"file", "slot1.dat"}});
  engine->saveData->SaveGlobalData(true);
  EXPECT_TRUE(fs::exists(game.path() / "slot1.dat"));
  EXPECT_EQ(Log(), Lines{});
  fs::permissions(records, fs::perms::owner_all);
  CWrittenFiles::Instance().Close();
}

TEST_F(WrittenFilesGameTest, ASaveFromElsewhereDownloadsThroughTheGamesHelperAndTheGameDeletesTheFile) {
  site.Write("fresh.dat", "a reply from the save's server");
  test::HttpFolderServer server(site.path());
  WriteAlteredSave("elsewhere.dat", [&](CVelmora& e) {
    e.variables->SetString("url", server.Url("/fresh.dat"));
    e.variables->SetString("file", "fresh.dat");
    e.caret.queue.push_back(CScriptBlock("call", 0, {{"file", "macro.iet"}, {"label", "dl"}}));
    e.SetState(CVelmora::RUNNING);
  });
  Tag("load", {{"file", "elsewhere.dat"}});
  for (int frame = 0; frame < 10; ++frame) RunFrames(1);
  RunUntilNotWaiting();
  EXPECT_EQ(Code(), "200");
  EXPECT_EQ(game.Read("fresh.dat"), "a reply from the save's server");
  EXPECT_TRUE(IsWrittenFile("fresh.dat"));
  Log();
  Tag("call", {{"file", "macro.iet"}, {"label", "del"}});
  RunFrames(2);
  EXPECT_FALSE(fs::exists(game.path() / "fresh.dat"));
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(WrittenFilesGameTest, TheGamesLiteralFileOperationsInTheSaveFolderWorkAndTheRecordOutlivesThem) {
  Set("SaveDataPath", game.Game("save"));
  engine->saveData->SaveGlobalData(true);
  Tag("save", {{"file", "slot1.dat"}});
  Tag("file", {{"command", "copy"}, {"src", "save\\slot1.dat"}, {"dst", "save\\backup.dat"}});
  EXPECT_EQ(game.Read("save/backup.dat"), game.Read("save/slot1.dat"));
  Tag("file", {{"command", "delete"}, {"target", "save\\backup.dat"}});
  Tag("file", {{"command", "delete"}, {"target", "save\\saveg.dat"}});
  Tag("file", {{"command", "delete"}, {"target", "save\\system.dat"}});
  EXPECT_FALSE(fs::exists(game.path() / "save" / "backup.dat"));
  EXPECT_FALSE(fs::exists(game.path() / "save" / "saveg.dat"));
  EXPECT_EQ(Log(), Lines{});
  const std::string record = CWrittenFiles::RecordPath(platform::ResolveLinuxPath(game.Native()));
  EXPECT_TRUE(fs::exists(record));
  EXPECT_TRUE(IsWrittenFile("save\\slot1.dat"));
  // What the next start knows.
  CWrittenFiles::Instance().Close();
  CWrittenFiles::Instance().OpenForGame();
  EXPECT_TRUE(IsWrittenFile("save\\slot1.dat"));
  EXPECT_FALSE(IsWrittenFile("save\\saveg.dat"));
  engine->saveData->SaveGlobalData(true);
  EXPECT_TRUE(IsWrittenFile("save\\saveg.dat"));
}

}  // namespace
}  // namespace velmora
