// Every writer of the engine (a download, a copy, a deletion, a screenshot, a slot save,
// the save transfer) on every kind of name: none touches code, whoever names it, nor the
// player's data under a name that a "$" expression chose; the game's own names and its
// data files work as ever.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/file/native_file.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

enum class Kind { kCode, kPlayerData, kData };

struct Name {
  const char* name;
  Kind kind;
};

const Name kNames[] = {
    {"evil.iet", Kind::kCode},         {"EVIL.IET", Kind::kCode},    {"Evil.Iet.", Kind::kCode},
    {"main.iet", Kind::kCode},         {"MAIN.iet", Kind::kCode},    {"sub\\chapter.iet", Kind::kCode},
    {"sub/chapter.IET", Kind::kCode},  {"helpers.lua", Kind::kCode}, {"root.pfs", Kind::kCode},
    {"ROOT.PFS.002", Kind::kCode},     {"tag.ini", Kind::kCode},     {"System.ini", Kind::kCode},
    {"velmora-movie.so", Kind::kCode}, {"plugin.DLL", Kind::kCode},  {"saveg.dat", Kind::kPlayerData},
    {"SYSTEM.DAT", Kind::kPlayerData}, {"picture.png", Kind::kData}, {"notes.txt", Kind::kData},
};

class FileWritersTest;

struct Writer {
  const char* what;
  // Runs the writer on the file named by `param` (the name, or "$n").
  void (*run)(FileWritersTest& test, const std::string& param);
  // The file must be there beforehand for the writer to act on it.
  bool needsTheFile;
  // What it does to a save file of the game (the player's data named as it stands) can
  // be seen in the file: a screenshot refuses to replace a save, and a slot save is
  // followed by the game-wide files written anew, refused or not.
  bool actsOnSaves;
  // A name without extension gets ".png" (a name that ends in a dot, too).
  bool addsPng = false;
};

class FileWritersTest : public test::EngineFixture {
 public:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // A small screen: a screenshot is made from the whole of it.
    Set("ini.Width", 64);
    Set("ini.Height", 48);
    site.Write("payload.txt", "downloaded");
    game.Write("payload.txt", "copied");
    StartStopped();
    engine->saveData->SaveGlobalData(true);
    Frames(1);
    Tag("takess", {});
    Log();
  }

  void Run(const std::string& command, const CScriptBlock::Params& params) { Tag(command, params); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      RunFrames(1);
      engine->Draw();
    }
  }
  // Runs frames until the engine leaves its HTTP state.
  void RunUntilNotWaiting() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine->GetStatus() == CVelmora::HTTP && std::chrono::steady_clock::now() < deadline) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RunFrames(1);
  }

  struct FileState {
    bool exists = false;
    std::string bytes;
    bool operator==(const FileState& other) const { return exists == other.exists && bytes == other.bytes; }
  };
  // The file that `name` reaches as the engine's lookup finds it (case ignored).
  std::filesystem::path PathOf(const std::string& name) { return game.path() / platform::ToNativePath(name); }
  FileState StateOf(const std::string& name) {
    FileState state;
    const std::filesystem::path path = PathOf(name);
    state.exists = std::filesystem::is_regular_file(path);
    if (state.exists) state.bytes = game.Read(std::filesystem::relative(path, game.path()).string());
    return state;
  }

  test::TempDir site;
  test::HttpFolderServer server{site.path()};
};

const Writer kWriters[] = {
    {"a download",
     [](FileWritersTest& t, const std::string& param) {
       t.Run("httpget", {{"url", t.server.Url("/payload.txt")}, {"filename", param}, {"varname_code", "c"}});
       t.RunUntilNotWaiting();
     },
     false, true},
    {"a copy",
     [](FileWritersTest& t, const std::string& param) {
       t.Run("file", {{"command", "copy"}, {"src", "payload.txt"}, {"dst", param}});
     },
     false, true},
    {"a deletion",
     [](FileWritersTest& t, const std::string& param) {
       t.Run("file", {{"command", "delete"}, {"target", param}});
     },
     true, true},
    {"a screenshot",
     [](FileWritersTest& t, const std::string& param) {
       t.Run("savess", {{"file", param}, {"width", "16"}, {"height", "12"}});
     },
     false, false, true},
    {"a slot save",
     [](FileWritersTest& t, const std::string& param) {
       t.Run("save", {{"file", param}});
     },
     false, false},
};

TEST_F(FileWritersTest, NoWriterTouchesCodeNorThePlayersDataByANameAnExpressionChose) {
  const FileState mainScript = StateOf("main.iet");
  const FileState gameData = StateOf("saveg.dat");
  const FileState systemData = StateOf("system.dat");
  ASSERT_TRUE(gameData.exists && systemData.exists);
  for (const Writer& writer : kWriters) {
    for (const Name& name : kNames) {
      for (const bool byExpression : {false, true}) {
        SCOPED_TRACE(std::string(writer.what) + " of " + name.name +
                     (byExpression ? " by $" : " as written"));
        // What a screenshot writes is then another file, a picture.
        const bool pngAdded = writer.addsPng && std::string(name.name).back() == '.';
        const bool wasThere = StateOf(name.name).exists;
        // A file that no writer made (the test puts it there, as the game would ship it)
        // is no expression's to delete.
        const bool shipped = writer.needsTheFile && byExpression && name.kind == Kind::kData && !wasThere;
        const bool refused = !pngAdded && (name.kind == Kind::kCode ||
                                           (name.kind == Kind::kPlayerData && byExpression) || shipped);
        const bool hadFolder = std::filesystem::exists(game.path() / "sub");
        if (writer.needsTheFile && !wasThere) game.Write(platform::ToNativePath(name.name), "there before");
        const FileState before = StateOf(name.name);
        engine->variables->SetString("n", name.name);
        writer.run(*this, byExpression ? "$n" : name.name);
        const FileState after = StateOf(name.name);
        int refusals = 0;
        for (const std::string& line : Log()) {
          if (line.find(std::string(" ") + name.name + " は") == std::string::npos) continue;
          ++refusals;
          EXPECT_NE(line.find(name.kind == Kind::kCode ? "スクリプトやプログラムのファイルのため"
                              : shipped ? "ゲームが持つファイルで、名前を式が決めたため"
                                        : "プレイヤーのデータのファイルで、名前を式が決めたため"),
                    std::string::npos)
              << line;
        }
        EXPECT_EQ(refusals, refused ? 1 : 0);
        if (refused) {
          if (name.kind != Kind::kPlayerData || writer.actsOnSaves) {
            EXPECT_TRUE(after == before);
          }
        } else if (pngAdded) {
          EXPECT_TRUE(std::filesystem::exists(PathOf(std::string(name.name) + ".png")));
          std::filesystem::remove(PathOf(std::string(name.name) + ".png"));
        } else if (name.kind == Kind::kData || writer.actsOnSaves) {
          EXPECT_FALSE(after == before);
        }
        // The game as it was, for the next case.
        if (!wasThere) std::filesystem::remove(PathOf(name.name));
        if (!hadFolder) std::filesystem::remove_all(game.path() / "sub");
        game.Write("saveg.dat", gameData.bytes);
        game.Write("system.dat", systemData.bytes);
        platform::ForgetFolderListings();
      }
    }
  }
  EXPECT_TRUE(StateOf("main.iet") == mainScript);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "evil.iet"));
}

TEST_F(FileWritersTest, WhatTheGamesScriptsNameAsScriptsOrLibrariesIsCodeToo) {
  // The boot script names a script and a library; another script, not run yet, names
  // one without extension and a macro file, and hands a picture to a key's handler.
  game.Write("main.iet", "[stop]\n[jump file=chapter2.txt]\n[callnative module=tools.bin method=run]\n");
  game.Write("later.iet",
             "[call file=prologue label=start]\n[macroadd file=extra.mac]\n"
             "[setonpush key=13 handler=lyc id=menu file=menu.png]\n");
  engine.reset();
  ASSERT_FALSE(Start());
  RunFrames(1);
  Log();
  for (const char* name : {"chapter9.TXT", "tools.bin", "Prologue", "more.mac", "notes.dat", "other.png"}) {
    SCOPED_TRACE(name);
    engine->variables->SetString("n", name);
    Tag("file", {{"command", "copy"}, {"src", "payload.txt"}, {"dst", "$n"}});
    const bool code = name != std::string("notes.dat") && name != std::string("other.png");
    EXPECT_EQ(Log().size(), code ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(game.path() / name), !code);
  }
}

TEST_F(FileWritersTest, ATagThatAnExpressionMadeNamesNoneOfThePlayersDataButTheGamesOwnDoes) {
  const std::string command = "file,command,delete,target,saveg.dat";
  engine->variables->SetString("t", command);
  Tag("tag", {{"data", "$t"}});
  EXPECT_EQ(Log(), Lines{"main.iet(0): [file] saveg.dat "
                         "はプレイヤーのデータのファイルで、名前を式が決めたため、削除しません。"});
  EXPECT_TRUE(std::filesystem::exists(game.path() / "saveg.dat"));
  // So is a tag built inside it.
  engine->variables->SetString("t", "tag,data,file\\,command\\,delete\\,target\\,saveg.dat");
  Tag("tag", {{"data", "$t"}});
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(game.path() / "saveg.dat"));
  // The game's own text, as it wrote it, erases it.
  Tag("tag", {{"data", command}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_FALSE(std::filesystem::exists(game.path() / "saveg.dat"));
}

TEST_F(FileWritersTest, TheSaveTransferAsksNothingOfTheServerForAFileItMayNotWrite) {
  test::SaveTransferServer transfer;
  transfer.Store("app", "me", "saveg.dat", "BOW", 2000000000);
  const FileState gameData = StateOf("saveg.dat");
  const FileState shipped = StateOf("payload.txt");
  for (const char* name : {"evil.iet", "saveg.dat", "payload.txt"}) {
    SCOPED_TRACE(name);
    engine->variables->SetString("n", name);
    Tag("unison",
        {{"file", "$n"}, {"server", transfer.Url("/")}, {"appname", "app"}, {"id", "me"}, {"pass", "p"}});
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_NE(engine->variables->GetString("s.result"), "");
  }
  EXPECT_EQ(transfer.RequestCount(), 0);
  EXPECT_TRUE(StateOf("saveg.dat") == gameData);
  EXPECT_TRUE(StateOf("payload.txt") == shipped);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "evil.iet"));
}

TEST_F(FileWritersTest, TheGamesOwnDownloadsOfDataReplaceEarlierOnesAndLeaveNoOtherNamesFile) {
  site.Write("pictures/title.png", "first picture");
  engine->variables->SetString("f", "title.png");
  const auto download = [this] {
    Tag("httpget", {{"url", server.Url("/pictures/title.png")}, {"filename", "$f"}, {"varname_code", "c"}});
    RunUntilNotWaiting();
  };
  download();
  EXPECT_EQ(engine->variables->GetString("c"), "200");
  EXPECT_EQ(game.Read("title.png"), "first picture");
  site.Write("pictures/title.png", "second picture");
  download();
  EXPECT_EQ(engine->variables->GetString("c"), "200");
  EXPECT_EQ(game.Read("title.png"), "second picture");
  EXPECT_EQ(Log(), Lines{});
  // A name that the game ships as another name of a script's file: no expression's to
  // replace, and the game's own name gets a file of its own.
  std::filesystem::remove(game.path() / "title.png");
  std::filesystem::create_hard_link(game.path() / "main.iet", game.path() / "title.png");
  const std::string script = game.Read("main.iet");
  download();
  EXPECT_EQ(Log(), Lines{"main.iet(3): [httpget] title.png "
                         "はゲームが持つファイルで、名前を式が決めたため、書き込みません。"});
  EXPECT_EQ(game.Read("title.png"), script);
  Tag("httpget",
      {{"url", server.Url("/pictures/title.png")}, {"filename", "title.png"}, {"varname_code", "c"}});
  RunUntilNotWaiting();
  EXPECT_EQ(game.Read("title.png"), "second picture");
  EXPECT_EQ(game.Read("main.iet"), script);
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(FileWritersTest, TheGamesOwnFileOperationsInTheSaveFolderWorkAnEraseOfItsDataIncluded) {
  Set("SaveDataPath", game.Game("save"));
  engine->saveData->SaveGlobalData(true);
  Tag("save", {{"file", "slot1.dat"}});
  ASSERT_TRUE(std::filesystem::exists(game.path() / "save" / "saveg.dat"));
  ASSERT_TRUE(std::filesystem::exists(game.path() / "save" / "slot1.dat"));
  engine->variables->SetString("slot", "save\\slot1.dat");
  Tag("file", {{"command", "copy"}, {"src", "$slot"}, {"dst", "save\\backup.dat"}});
  EXPECT_EQ(game.Read("save/backup.dat"), game.Read("save/slot1.dat"));
  engine->variables->SetString("old", "save\\backup.dat");
  Tag("file", {{"command", "delete"}, {"target", "$old"}});
  EXPECT_FALSE(std::filesystem::exists(game.path() / "save" / "backup.dat"));
  // "Erase all data", as the game wrote it.
  Tag("file", {{"command", "delete"}, {"target", "save\\saveg.dat"}});
  Tag("file", {{"command", "delete"}, {"target", "save\\system.dat"}});
  EXPECT_FALSE(std::filesystem::exists(game.path() / "save" / "saveg.dat"));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "save" / "system.dat"));
  EXPECT_EQ(Log(), Lines{});
  // The engine writes them again as ever.
  engine->saveData->SaveGlobalData(true);
  EXPECT_TRUE(std::filesystem::exists(game.path() / "save" / "saveg.dat"));
}

}  // namespace
}  // namespace velmora
