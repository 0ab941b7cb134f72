// The save-file date of the variable store, read from real files in a save folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "classes/config/cdynamicvariables.h"
#include "engine/cvelmoravariables.h"
#include "platform/file/native_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Each test gets a temporary folder with "save" and "game" subfolders registered as the save and
// game data paths, plus a fresh store; dir_ is declared first, so it is built before the other
// members and removed after them.
class SetFileUpdateTimeTest : public ::testing::Test {
 protected:
  SetFileUpdateTimeTest() {
    std::filesystem::create_directories(dir_.path() / "save");
    std::filesystem::create_directories(dir_.path() / "game");
    CDynamicVariables::GetInstance()->Set("SaveDataPath", dir_.Game("save"));
    CDynamicVariables::GetInstance()->Set("GameDataPath", dir_.Game("game"));
  }
  // Releasing the singleton keeps the two paths set here from reaching the next test.
  ~SetFileUpdateTimeTest() override { CDynamicVariables::ReleaseInstance(); }

  void WriteSave(const std::string& relative, int64_t seconds) {
    dir_.Write("save/" + relative, "BOW");
    // utimensat takes access time then modification time; both are set to `seconds` with zero
    // nanoseconds, so the file's update time is exact.
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.Native("save/" + relative).c_str(), times, 0), 0);
  }

  test::TempDir dir_;
  // Built with the folder current at fixture start, since SetFileUpdateTime leaves the game folder
  // current.
  test::ScopedCurrentDir keep_{std::filesystem::current_path()};
  // With TZ at UTC0 the formatted local time equals UTC unless a test sets another zone.
  test::ScopedEnv zone_{"TZ", "UTC0"};
  CVelmoraVariables store_;
};

TEST_F(SetFileUpdateTimeTest, FormatsTheLocalTimeOfAFileInTheSaveFolder) {
  WriteSave("save001.dat", 1709622489);  // 2024-03-05 07:08:09
  // A false return means the variable was set; the empty format gives the zero-padded,
  // four-digit-year form checked next.
  EXPECT_FALSE(store_.SetFileUpdateTime("g.date", "save001.dat", ""));
  EXPECT_EQ(store_.GetString("g.date"), "2024/03/05 07:08:09");
  EXPECT_TRUE(store_.Find("g.date")->IsString());
  // Even a "g." name set this way leaves the global-changed mark clear.
  EXPECT_FALSE(store_.IsGlobalChanged());

  // Single letters drop the zero padding, so month, day, hour, minute and second read 3, 5, 7, 8
  // and 9, and yy keeps two year digits.
  EXPECT_FALSE(store_.SetFileUpdateTime("short", "save001.dat", "yy.M.d h:m:s"));
  EXPECT_EQ(store_.GetString("short"), "24.3.5 7:8:9");

  // The game folder is the current folder afterwards.
  EXPECT_EQ(platform::GetCurrentDirectory(), dir_.Game("game"));
}

TEST_F(SetFileUpdateTimeTest, AMissingFileLeavesTheVariableAlone) {
  dir_.Write("game/only-in-game.dat", "x");
  store_.SetString("date", "before");
  // A true return means no file: one present only in the game folder is not found, and neither is
  // one absent everywhere.
  EXPECT_TRUE(store_.SetFileUpdateTime("date", "only-in-game.dat", ""));
  EXPECT_TRUE(store_.SetFileUpdateTime("date", "absent.dat", ""));
  EXPECT_EQ(store_.GetString("date"), "before");
  EXPECT_EQ(platform::GetCurrentDirectory(), dir_.Game("game"));
}

// Before the first save the save folder does not exist yet: the file is not there,
// even when the game folder (the current folder) holds one of that name.
TEST_F(SetFileUpdateTimeTest, AMissingSaveFolderHasNoFiles) {
  dir_.Write("game/save001.dat", "x");
  CDynamicVariables::GetInstance()->Set("SaveDataPath", dir_.Game("not yet made"));
  // The game folder is current, so a lookup relative to the current folder would find
  // game/save001.dat.
  test::ScopedCurrentDir inGame{dir_.path() / "game"};
  store_.SetString("date", "before");
  EXPECT_TRUE(store_.SetFileUpdateTime("date", "save001.dat", ""));
  EXPECT_EQ(store_.GetString("date"), "before");
  EXPECT_EQ(platform::GetCurrentDirectory(), dir_.Game("game"));
}

TEST_F(SetFileUpdateTimeTest, UsesLocalTime) {
  // Nine hours ahead of UTC, hour 07 becomes 16 on the same day, so "dd hh" gives "05 16".
  test::ScopedEnv tokyo("TZ", "JST-9");
  WriteSave("s.dat", 1709622489);
  EXPECT_FALSE(store_.SetFileUpdateTime("date", "s.dat", "dd hh"));
  EXPECT_EQ(store_.GetString("date"), "05 16");
}

}  // namespace
}  // namespace velmora
