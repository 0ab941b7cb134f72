// The test of code and the file layer's rule for writers, on a game folder of real
// files: names compared as the lookup reaches files (case, "\" and "/", trailing dots
// and spaces, links).
#include "classes/file/codefiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/file/filewrites.h"
#include "platform/file/native_file.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class CodeFilesTest : public ::testing::Test {
 protected:
  CodeFilesTest() {
    game.Write("main.iet", "[stop]\n");
    game.Write("picture.png", "png");
    game.Write("save/saveg.dat", "BOW");
    settings->Set("GameDataPath", game.Game());
    settings->Set("ApplicationPath", game.Game("mygame"));
    CPackFile::s_defaultPackName = game.Game("mygame");
    platform::ForgetFolderListings();
  }
  ~CodeFilesTest() override {
    ForgetLearnedCodeNames();
    CPackFile::s_defaultPackName = "root.pfs";
    CDynamicVariables::ReleaseInstance();
    platform::ForgetFolderListings();
  }

  test::TempDir game;
  test::ScopedCurrentDir inside{game.path()};
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
};

TEST_F(CodeFilesTest, EveryKindOfCodeIsToldByItsNameInAnyCaseAndForm) {
  struct Case {
    const char* name;
    bool code;
  };
  const Case cases[] = {
      // Scripts, as they are, in another case, as a new file, with what a Windows lookup
      // drops at the end, in a folder with either separator.
      {"main.iet", true},
      {"MAIN.IET", true},
      {"Main.Iet", true},
      {"evil.iet", true},
      {"evil.iet.", true},
      {"evil.iet ", true},
      {"evil.iet. .", true},
      {"scenario\\chapter.iet", true},
      {"scenario/chapter.IET", true},
      // Lua, archives and their numbered parts, the settings.
      {"boot.lua", true},
      {"lib\\util.LUA", true},
      {"root.pfs", true},
      {"data.PFS", true},
      {"root.pfs.000", true},
      {"Data.pfs.123", true},
      {"tag.ini", true},
      {"TAG.INI", true},
      {"system.ini", true},
      {"sub\\System.Ini", true},
      // The engine and its modules: the program (the default archive here) and its
      // numbered parts, the movie decoder, native libraries.
      {"mygame", true},
      {"MyGame", true},
      {"mygame.007", true},
      {"velmora-movie.so", true},
      {"plugin.so", true},
      {"libx.so.1", true},
      {"libx.so.1.2", true},
      {"plugin.DLL", true},
      // Data.
      {"picture.png", false},
      {"notes.txt", false},
      {"save\\saveg.dat", false},
      {"slot1.dat", false},
      {"data.pfs.x", false},
      {"data.pfs.0001", false},
      {"other.ini", false},
      {"libx.so.", true},
      {"iet", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsCodeFile(c.name), c.code);
  }
  // The system ends a name at a NUL byte, which a variable may hold.
  EXPECT_TRUE(IsCodeFile(std::string("evil.iet\0.png", 13)));
  EXPECT_EQ(JudgeFileWrite(std::string("main.iet\0.txt", 13), FileNamer::kScript), FileWriteRefusal::kCode);
}

TEST_F(CodeFilesTest, ALinkIsCodeWhenItLeadsToCode) {
  std::filesystem::create_symlink(game.path() / "main.iet", game.path() / "innocent.png");
  std::filesystem::create_symlink(game.path() / "picture.png", game.path() / "shown.png");
  std::filesystem::create_directory(game.path() / "scenario");
  std::filesystem::create_directory_symlink(game.path() / "scenario", game.path() / "pictures");
  game.Write("scenario/chapter.iet", "");
  platform::ForgetFolderListings();
  EXPECT_TRUE(IsCodeFile("innocent.png"));
  EXPECT_TRUE(IsCodeFile("INNOCENT.PNG"));
  EXPECT_FALSE(IsCodeFile("shown.png"));
  EXPECT_TRUE(IsCodeFile("pictures\\chapter.iet"));
  // A hard link shares the file but not the name: the writers make their files anew
  // (platform::ReplaceWithNewFile, CReplacingFile), so the script is never written.
  std::filesystem::create_hard_link(game.path() / "main.iet", game.path() / "copy.png");
  EXPECT_FALSE(IsCodeFile("copy.png"));
}

TEST_F(CodeFilesTest, WhatTheGamesScriptsNameAsScriptsAndLibrariesIsCode) {
  EXPECT_FALSE(IsCodeFile("chapter2.txt"));
  EXPECT_FALSE(IsCodeFile("prologue"));
  EXPECT_FALSE(IsCodeFile("tools.bin"));
  LearnScriptName("scenario\\chapter1.txt");
  LearnScriptName("prologue");
  LearnLuaFileName("lib\\helpers.luac");
  LearnLibraryName("tools.bin");
  EXPECT_TRUE(IsCodeFile("chapter2.txt"));
  EXPECT_TRUE(IsCodeFile("CHAPTER2.TXT"));
  EXPECT_TRUE(IsCodeFile("prologue"));
  EXPECT_TRUE(IsCodeFile("Prologue."));
  EXPECT_TRUE(IsCodeFile("other.luac"));
  EXPECT_TRUE(IsCodeFile("tools.bin"));
  EXPECT_FALSE(IsCodeFile("other.bin"));
  EXPECT_FALSE(IsCodeFile("prologue2"));
  // A game whose scripts end like its saves still saves.
  LearnScriptName("story.dat");
  EXPECT_TRUE(IsCodeFile("chapter.dat"));
  EXPECT_FALSE(IsCodeFile("saveg.dat"));
  ForgetLearnedCodeNames();
  EXPECT_FALSE(IsCodeFile("chapter2.txt"));
}

TEST_F(CodeFilesTest, ThePlayersDataIsNoExpressionsChoiceWhereverTheSavesLie) {
  struct Case {
    const char* saveFolder;  // relative to the game folder; "" for the game folder
    const char* name;
    bool playerData;
  };
  const Case cases[] = {
      {"", "saveg.dat", true},
      {"", "SAVEG.DAT", true},
      {"", "system.dat", true},
      {"", "saveg.dat.", true},
      {"", ".\\saveg.dat", true},
      {"", "save\\saveg.dat", false},
      {"", "slot1.dat", false},
      {"", "autosave.dat", false},
      {"save", "save\\saveg.dat", true},
      {"save", "Save\\System.dat", true},
      {"save", "save/../save/saveg.dat", true},
      {"save", "saveg.dat", false},
      {"save", "save\\slot1.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.saveFolder) + ": " + c.name);
    settings->Set("SaveDataPath", *c.saveFolder ? game.Game(c.saveFolder) : std::string());
    EXPECT_EQ(IsPlayerDataFile(c.name), c.playerData);
    EXPECT_EQ(JudgeFileWrite(c.name, FileNamer::kExpression),
              c.playerData ? FileWriteRefusal::kPlayerData : FileWriteRefusal::kNone);
    // The game's own names as it wrote them, and the engine's own writes, pass.
    EXPECT_EQ(JudgeFileWrite(c.name, FileNamer::kScript), FileWriteRefusal::kNone);
    EXPECT_EQ(JudgeFileWrite(c.name, FileNamer::kEngine), FileWriteRefusal::kNone);
  }
  // A link to the player's data is the player's data.
  settings->Set("SaveDataPath", game.Game("save"));
  std::filesystem::create_symlink(game.path() / "save" / "saveg.dat", game.path() / "progress.txt");
  platform::ForgetFolderListings();
  EXPECT_EQ(JudgeFileWrite("progress.txt", FileNamer::kExpression), FileWriteRefusal::kPlayerData);
  // Code is refused whoever names it.
  for (FileNamer namer : {FileNamer::kEngine, FileNamer::kScript, FileNamer::kExpression})
    EXPECT_EQ(JudgeFileWrite("main.iet", namer), FileWriteRefusal::kCode);
}

TEST_F(CodeFilesTest, TheKeyOfThePlayersSavesIsThePlayersData) {
  game.Write("keys/save.key", "key");
  SetPlayerKeyPath(game.Native("keys/save.key"));
  EXPECT_TRUE(IsPlayerDataFile("keys\\save.key"));
  EXPECT_TRUE(IsPlayerDataFile("keys\\SAVE.KEY"));
  EXPECT_FALSE(IsPlayerDataFile("keys\\other.key"));
  SetPlayerKeyPath("");
  EXPECT_FALSE(IsPlayerDataFile("keys\\save.key"));
}

}  // namespace
}  // namespace velmora
