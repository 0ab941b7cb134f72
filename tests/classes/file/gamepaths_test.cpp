/*
 * Checks the gamepaths tests against a game folder and a save folder set in the shared
 * CDynamicVariables instance. It covers which game-style paths lie below either folder, how save
 * and script names are kept in their folders, and how paths the system has already resolved are
 * judged. Several cases build real folders and links in a temporary folder, because links that
 * lead out must be refused. After each test the fixture releases the settings instance and sets
 * the charset kind back to 0, so neither carries over into the next test.
 */
#include "classes/file/gamepaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class GamePathsTest : public ::testing::Test {
 protected:
  GamePathsTest() {
    settings->Set("GameDataPath", "\\games\\demo");
    settings->Set("SaveDataPath", "\\home\\player\\saves");
  }
  ~GamePathsTest() override {
    CDynamicVariables::ReleaseInstance();
    platform::SetGameCharsetKind(0);
  }

  CDynamicVariables* settings = CDynamicVariables::GetInstance();
};

TEST_F(GamePathsTest, OnlyPathsBelowTheGameOrSaveFolderAreWritable) {
  struct Case {
    const char* path;
    bool inside;
  };
  // Only paths strictly below a folder count, so the folder itself is out with or without a
  // trailing separator. Folder names match whole and by case, so "demo2" and "Demo" are out, and a
  // drive letter or a leading ".." is refused.
  const Case cases[] = {
      {"\\games\\demo\\a.txt", true},
      {"\\games\\demo\\sub\\.\\a.txt", true},
      {"\\games\\demo\\sub\\..\\a.txt", true},
      {"/games/demo/sub/a.txt", true},
      {"\\home\\player\\saves\\slot1.dat", true},
      {"\\games\\demo", false},
      {"\\games\\demo\\", false},
      {"\\games\\demo\\..\\other\\a.txt", false},
      {"\\games\\demo2\\a.txt", false},
      {"\\games\\Demo\\a.txt", false},
      {"\\etc\\passwd", false},
      {"C:\\games\\demo\\a.txt", false},
      {"\\..\\games\\demo\\a.txt", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsInsideGameOrSaveFolder(c.path), c.inside);
  }
}

TEST_F(GamePathsTest, TheCharacterWalkerAndTheNativePathAgreeOnEverySeparator) {
  // A lead byte and any byte after it, then "\": the separators the check sees must be
  // the ones the system sees.
  for (int kind : {CHARSET_SHIFT_JIS, CHARSET_UTF8}) {
    platform::SetGameCharsetKind(kind);
    // Every lead byte from 0x80 to 0xFF is paired with every following byte except NUL, which
    // would end the name early. For example, with d, 83 5C, backslash, e under Shift_JIS, the
    // walker steps over 83 5C as one character, so the native path must hold exactly one '/'.
    for (int lead = 0x80; lead < 0x100; ++lead) {
      for (int next = 1; next < 0x100; ++next) {
        const std::string name = std::string("d") + char(lead) + char(next) + "\\e";
        int separators = 0;
        // A step of one byte is a single-byte character, and only those can be separators; a trail
        // byte equal to a backslash belongs to its character.
        for (const char* p = name.c_str(); *p; p = NextChar(p, kind))
          separators += NextChar(p, kind) == p + 1 && (*p == '\\' || *p == '/');
        const std::string native = platform::ToNativePath(name);
        ASSERT_EQ(separators, std::count(native.begin(), native.end(), '/'))
            << kind << " " << lead << " " << next;
      }
    }
  }
}

TEST_F(GamePathsTest, ATrailingByteThatLooksLikeABackslashSeparatesNothing) {
  // "ソ" in Shift_JIS is 83 5C: "ソ..\x" is one folder name, not a way up.
  settings->Set("GameDataPath", "\\games\\demo");
  // After 83 5C the ".." continues the same folder name, so the path stays in demo. In the next
  // line a real ".." leads out before that name.
  EXPECT_TRUE(IsInsideGameOrSaveFolder("\\games\\demo\\\x83\x5C..\\a.txt"));
  EXPECT_FALSE(IsInsideGameOrSaveFolder("\\games\\demo\\..\\\x83\x5C\\a.txt"));
}

TEST_F(GamePathsTest, SaveFileNamesStayInsideTheSaveFolder) {
  namespace fs = std::filesystem;
  test::TempDir root;
  fs::create_directories(root.path() / "saves" / "sub");
  fs::create_directories(root.path() / "elsewhere");
  fs::create_directory_symlink(root.path() / "elsewhere", root.path() / "saves" / "door");
  // planted.dat points at a file that was never made, and it is still refused.
  fs::create_symlink(root.path() / "elsewhere" / "victim.dat", root.path() / "saves" / "planted.dat");
  settings->Set("SaveDataPath", root.Game("saves"));
  struct Case {
    const char* name;
    bool inside;
  };
  // A folder such as "new" need not exist. "." names the save folder itself and is refused, as are
  // a drive-relative "C:" name and names that pass through the door link.
  const Case cases[] = {
      {"slot1.dat", true},
      {"sub\\slot1.dat", true},
      {"sub/../slot1.dat", true},
      {"new\\slot1.dat", true},
      {"..\\slot1.dat", false},
      {"sub\\..\\..\\slot1.dat", false},
      {"\\tmp\\slot1.dat", false},
      {"/tmp/slot1.dat", false},
      {"C:slot1.dat", false},
      {"door\\slot1.dat", false},
      {"planted.dat", false},
      {"", false},
      {".", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsInsideSaveFolder(c.name), c.inside);
  }
}

TEST_F(GamePathsTest, GameFileAndScriptNamesStayInTheGameFolderAndOutOfItsSaves) {
  namespace fs = std::filesystem;
  test::TempDir root;
  fs::create_directories(root.path() / "game" / "sub");
  // The save folder lies inside the game folder, so its names count as game files but not as
  // scripts.
  fs::create_directories(root.path() / "game" / "saves");
  fs::create_directories(root.path() / "elsewhere");
  fs::create_directory_symlink(root.path() / "elsewhere", root.path() / "game" / "door");
  fs::create_symlink(root.path() / "elsewhere" / "x.iet", root.path() / "game" / "planted.iet");
  std::ofstream(root.path() / "game" / "saves" / "y.iet") << "[stop]";
  fs::create_symlink(root.path() / "game" / "saves" / "y.iet", root.path() / "game" / "toSaves.iet");
  settings->Set("GameDataPath", root.Game("game"));
  settings->Set("SaveDataPath", root.Game("game\\saves"));
  struct Case {
    const char* name;
    bool gameFile;
    bool gameScript;
  };
  // packed\only.iet exists nowhere on disk yet is accepted. Links are judged by where they lead,
  // so toSaves.iet counts as in the saves and planted.iet, which leads out, is refused.
  const Case cases[] = {
      {"main.iet", true, true},
      {"sub\\a.iet", true, true},
      {"sub/../a.iet", true, true},
      {"packed\\only.iet", true, true},
      {"saves\\evil.iet", true, false},
      {"sub\\..\\saves\\evil.iet", true, false},
      {"toSaves.iet", true, false},
      {"..\\x.iet", false, false},
      {"sub\\..\\..\\x.iet", false, false},
      {"/etc/passwd", false, false},
      {"\\tmp\\x.iet", false, false},
      {"C:x.iet", false, false},
      {"door\\x.iet", false, false},
      {"planted.iet", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsGameFileName(c.name), c.gameFile);
    EXPECT_EQ(IsGameScriptName(c.name), c.gameScript);
  }
}

TEST_F(GamePathsTest, ResolvedPathsCountAsInsideBelowTheFoldersTheSystemResolves) {
  namespace fs = std::filesystem;
  test::TempDir root;
  fs::create_directories(root.path() / "real" / "sub");
  fs::create_directories(root.path() / "saves");
  fs::create_directories(root.path() / "elsewhere");
  // The game folder is named through a link: what lies below its target is inside.
  fs::create_directory_symlink(root.path() / "real", root.path() / "game");
  settings->Set("GameDataPath", root.Game("game"));
  settings->Set("SaveDataPath", root.Game("saves"));
  // The root as the system resolves it, so the expected paths take the form the check compares
  // against.
  const std::string real = fs::canonical(root.path()).string();
  struct Case {
    std::string path;
    bool inside;
  };
  // Folder names match whole, so "realm" is not below "real", and a relative path is never inside.
  const Case cases[] = {
      {real + "/real/a.png", true},
      {real + "/real/sub/b.png", true},
      {real + "/saves/slot.dat", true},
      {real + "/real", false},
      {real + "/realm/a.png", false},
      {real + "/elsewhere/a.png", false},
      {real + "/game/a.png", false},  // not resolved: the link's own name is no folder
      {"real/a.png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsResolvedPathInsideGameOrSaveFolder(c.path), c.inside);
  }
  // A folder resolved once is kept until forgotten.
  fs::remove(root.path() / "game");
  fs::create_directory_symlink(root.path() / "elsewhere", root.path() / "game");
  EXPECT_TRUE(IsResolvedPathInsideGameOrSaveFolder(real + "/real/a.png"));
  ForgetResolvedFolders();
  EXPECT_FALSE(IsResolvedPathInsideGameOrSaveFolder(real + "/real/a.png"));
  EXPECT_TRUE(IsResolvedPathInsideGameOrSaveFolder(real + "/elsewhere/a.png"));
}

}  // namespace
}  // namespace velmora
