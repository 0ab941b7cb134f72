/*
 * Covers the startup steps that turn settings and the environment into paths and choices. These
 * are where the program and game data live, which archive is the default, re-reading folder names
 * once the game's character set is known, and whether a screen-saver launch ends the start. They
 * also include where save data goes and which window style flags follow from the frameless and
 * resizable settings. Every step reads and writes the CDynamicVariables singleton, and some change
 * process-wide state. The fixture therefore resets the singleton, the default archive name and the
 * charset kind around each test.
 */
#include "engine/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "classes/file/cpackfile.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/window_types.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDynamicVariables::ReleaseInstance();
    platform::SetGameCharsetKind(0);
  }
  void TearDown() override {
    CDynamicVariables::ReleaseInstance();
    // ChooseDefaultArchive rewrites this static, so it is put back to its default for the other
    // tests.
    CPackFile::s_defaultPackName = "root.pfs";
    platform::SetGameCharsetKind(0);
  }
  CDynamicVariables& Variables() { return *CDynamicVariables::GetInstance(); }

  test::TempDir game_;
};

TEST_F(StartupTest, TheDebugBuildKeepsTheFolderItWasStartedIn) {
#ifndef VELMORA_DEBUG_BUILD
  GTEST_SKIP() << "the release build makes the program's folder current";
#endif
  test::ScopedCurrentDir inGame(game_.path());
  // StoreProgramPaths fills both ApplicationPath and GameDataPath. In the debug build, the current
  // directory stays the game folder.
  StoreProgramPaths();
  EXPECT_EQ(Variables().GetString("ApplicationPath"), platform::GetProgramPath());
  EXPECT_EQ(Variables().GetString("GameDataPath"), game_.Game());
  EXPECT_EQ(std::filesystem::current_path(), game_.path());
}

TEST_F(StartupTest, TheArchiveNamedLikeTheProgramComesBeforeRootPfs) {
  Variables().Set("ApplicationPath", game_.Game("bin\\game.exe"));
  Variables().Set("GameDataPath", game_.Game());
  ChooseDefaultArchive();
  EXPECT_EQ(CPackFile::s_defaultPackName, game_.Game("bin\\game.exe"));  // appended to the program

  game_.Write("root.pfs", "pf0");
  // A root.pfs in the game folder is preferred over the bare program path.
  ChooseDefaultArchive();
  EXPECT_EQ(CPackFile::s_defaultPackName, game_.Game("root.pfs"));

  game_.Write("bin/game.pfs", "pf0");
  ChooseDefaultArchive();
  // An archive beside the program sharing its name with .pfs in place of .exe wins over root.pfs.
  // The test file path uses '/', while the stored game path uses '\\'.
  EXPECT_EQ(CPackFile::s_defaultPackName, game_.Game("bin\\game.pfs"));
}

TEST_F(StartupTest, AUtf8GameTakesItsFolderNamesAgainInUtf8) {
  // "é" has no Shift_JIS form: read before the character set is known it would be lost.
  const std::string folder = "ゲーム é";
  std::filesystem::create_directory(game_.path() / folder);
  test::ScopedCurrentDir inGame(game_.path() / folder);
  StoreProgramPaths();
  // Before the charset is applied, the stored folder name does not match the real one.
  EXPECT_NE(Variables().GetString("GameDataPath"), game_.Game(folder));

  Variables().Set("ini.Charset", std::string("UTF-8"));
  // ApplyGameCharset sets the charset kind from ini.Charset and re-reads GameDataPath, so the
  // UTF-8 name now matches.
  ApplyGameCharset();
  EXPECT_EQ(platform::GetGameCharsetKind(), 2);
  EXPECT_EQ(Variables().GetString("GameDataPath"), game_.Game(folder));

  Variables().Set("ini.Charset", std::string("Shift_JIS"));
  ApplyGameCharset();
  EXPECT_EQ(platform::GetGameCharsetKind(), 0);
}

TEST_F(StartupTest, ScreenSaverRequestsEndTheStartOrLetItRun) {
  struct Case {
    bool screenSaver;
    CDynamicVariables::StringMap arguments;
    bool ends;
    bool box;
  };
  // Without ini.ScreenSaver nothing ends the start. As a screen saver, 'p' and 'P' end it quietly,
  // no argument or 'c' ends it after one message box with the title, and 's' or 'S' lets it run.
  const Case cases[] = {
      {false, {{"p", "1234"}}, false, false}, {true, {{"p", "1234"}}, true, false},  // preview: at once
      {true, {{"P", ""}}, true, false},       {true, {}, true, true},             // no request: the title box
      {true, {{"c", ""}}, true, true},        {true, {{"s", ""}}, false, false},  // run
      {true, {{"S", ""}}, false, false},
  };
  for (const Case& c : cases) {
    // A fresh recorder per case, so the box count covers only this case's call.
    platform::ScopedMessageBoxRecorder boxes;
    Variables().Set("ini.ScreenSaver", c.screenSaver);
    Variables().Set("ini.ScreenSaverTitle", std::string("Saver title"));
    EXPECT_EQ(ScreenSaverEndsStart(c.arguments), c.ends);
    ASSERT_EQ(boxes.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes.boxes[0].text, "Saver title");
      EXPECT_EQ(boxes.boxes[0].caption, "");
      EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    }
  }
}

class SaveDataPathTest : public StartupTest {
 protected:
  // Sets the three inputs PrepareSaveDataPath reads and returns the SaveDataPath it stored.
  std::string Prepare(const std::string& savePath, int32_t csidl) {
    Variables().Set("GameDataPath", game_.Game());
    Variables().Set("ini.SavePath", savePath);
    Variables().Set("ini.SavePathCSIDL", csidl);
    PrepareSaveDataPath();
    return Variables().GetString("SaveDataPath");
  }
};

TEST_F(SaveDataPathTest, NoSavePathMeansTheGameFolder) {
  EXPECT_EQ(Prepare("", -1), game_.Game());
  // An empty save path ignores the special folder number.
  EXPECT_EQ(Prepare("", 26), game_.Game());
}

TEST_F(SaveDataPathTest, AFolderUnderTheGameFolderIsMadeWithoutALeftoverFile) {
  EXPECT_EQ(Prepare("save\\slot", -1), game_.Game("save\\slot"));
  EXPECT_TRUE(std::filesystem::is_directory(game_.path() / "save" / "slot"));
  EXPECT_FALSE(std::filesystem::exists(game_.path() / "save" / "slot" / "dummy"));
}

TEST_F(SaveDataPathTest, TrailingSeparatorsAreDropped) {
  // The C++ literal holds two backslashes, and both are dropped.
  EXPECT_EQ(Prepare("save\\\\", -1), game_.Game("save"));
  // 0x83 0x5C is one Shift_JIS character whose second byte is a backslash.
  EXPECT_EQ(Prepare("\x83\x5C", -1), game_.Game() + "\\\x83\x5C");
}

TEST_F(SaveDataPathTest, AFileNamedDummyThatIsThereStaysUntouched) {
  game_.Write("save/dummy", "player's own file");
  Prepare("save", -1);
  EXPECT_EQ(game_.Read("save/dummy"), "player's own file");
}

TEST_F(SaveDataPathTest, ALinkNamedDummyIsNotFollowed) {
  // The link leads to a file that does not exist yet, outside the save folder.
  std::filesystem::create_directories(game_.path() / "save");
  std::filesystem::create_symlink(game_.path() / "planted", game_.path() / "save" / "dummy");
  // The link must stay a link and its target must not be created, so the dummy in the folder is
  // not written through.
  Prepare("save", -1);
  EXPECT_FALSE(std::filesystem::exists(game_.path() / "planted"));
  EXPECT_TRUE(std::filesystem::is_symlink(game_.path() / "save" / "dummy"));
}

TEST_F(SaveDataPathTest, ASpecialFolderHoldsTheSaveFolder) {
  // The application-data folder is taken from XDG_DATA_HOME, pointed here at a folder inside the
  // game folder.
  test::ScopedEnv dataHome("XDG_DATA_HOME", game_.Native("data").c_str());
  EXPECT_EQ(Prepare("Maker\\Game", 26), game_.Game("data\\Maker\\Game"));  // the application data
  EXPECT_TRUE(std::filesystem::is_directory(game_.path() / "data" / "Maker" / "Game"));
}

TEST_F(SaveDataPathTest, AnUnknownSpecialFolderFallsBackToTheGameFolder) {
  // Not the root of the file system.
  EXPECT_EQ(Prepare("save", 36), game_.Game("save"));
  EXPECT_EQ(Prepare("save", 9999), game_.Game("save"));
}

TEST_F(StartupTest, TheWindowStyleFollowsFramelessAndResizable) {
  struct Case {
    bool frameless, resizable;
    uint32_t style;
  };
  // A frameless window gets the same style whether resizable is set or not.
  for (Case c : {Case{false, false, 0x00CA0000}, Case{false, true, 0x00CF0000}, Case{true, false, 0x80000000},
                 Case{true, true, 0x80000000}}) {
    Variables().Set("ini.Frameless", c.frameless);
    Variables().Set("ini.Resizable", c.resizable);
    EXPECT_EQ(MainWindowStyle(), c.style) << c.frameless << c.resizable;
  }
}

}  // namespace
}  // namespace velmora
