/*
 * Tests the system helpers that take paths in the engine's form and map them onto the host file
 * system. In that form, backslashes act as separators, names are Shift_JIS bytes, and lookup
 * ignores case. The helpers cover creating a file together with its folders, reading a file's
 * modification time as local time, changing the current folder, naming special folders, handing
 * targets to the shell, reading the local date and time, and sleeping. Helpers that report success
 * as a bool return false on success and true on failure. The fixture provides a temporary folder
 * and resets the game charset kind after each test.
 */
#include "classes/system/systemutil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/charset/charset.h"
#include "platform/localtime/local_time.h"
#include "platform/shell/shell_open.h"
#include "platform/sleep/sleep.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Katakana "so" (U+30BD): 0x83 0x5C in Shift_JIS, whose trailing byte is a backslash.
constexpr const char* kSoShiftJis = "\x83\x5C";
// The same character in UTF-8, the form its name takes on disk.
constexpr const char* kSoUtf8 = "\xE3\x82\xBD";
// A POSIX TZ rule with both standard and summer time, so the tests can check tm_isdst set and
// clear.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class SystemUtilTest : public ::testing::Test {
 protected:
  // Resetting the charset kind to 0 keeps a test's charset from leaking into later tests.
  void TearDown() override { platform::SetGameCharsetKind(0); }

  void SetModifiedTime(const std::string& relative, int64_t seconds) {
    // The first timespec is the access time and the second the modification time; both are set to
    // the same whole second, with zero nanoseconds.
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    // AT_FDCWD with flags 0 resolves the host path from Native against the current folder and
    // follows links.
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.Native(relative).c_str(), times, 0), 0);
  }

  test::TempDir dir_;
};

TEST_F(SystemUtilTest, CreateFileWithDirectoriesMakesEveryFolderOnTheWay) {
  test::ScopedCurrentDir inside(dir_.path());
  FILE* file = nullptr;
  // Slash and backslash both separate folders, so "save/2\\slot.dat" becomes save/2/slot.dat with
  // both folders created, and the open stream is handed back through the out pointer.
  ASSERT_FALSE(CreateFileWithDirectories("save/2\\slot.dat", &file));
  ASSERT_NE(file, nullptr);
  fputs("data", file);
  fclose(file);
  EXPECT_EQ(dir_.Read("save/2/slot.dat"), "data");

  // An existing file is emptied; without an out pointer the stream is closed.
  EXPECT_FALSE(CreateFileWithDirectories("save\\2\\slot.dat"));
  EXPECT_EQ(fs::file_size(dir_.path() / "save/2/slot.dat"), 0u);

  // Absolute engine paths work too.
  EXPECT_FALSE(CreateFileWithDirectories(dir_.Game("deep\\er\\file.bin")));
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "deep/er/file.bin"));
}

TEST_F(SystemUtilTest, CreateFileWithDirectoriesFailsOnAFolderOrNothing) {
  fs::create_directories(dir_.path() / "save");
  FILE* file = nullptr;
  // A folder at the file's name is a failure, and the out pointer stays null.
  EXPECT_TRUE(CreateFileWithDirectories(dir_.Game("save"), &file));
  EXPECT_EQ(file, nullptr);
  EXPECT_TRUE(CreateFileWithDirectories(""));
  // A file standing where a folder is needed.
  dir_.Write("plain", "x");
  // "plain" is a file, so the folder "plain" cannot be made and the call fails.
  EXPECT_TRUE(CreateFileWithDirectories(dir_.Game("plain\\inner.dat")));
}

TEST_F(SystemUtilTest, CreateFileWithDirectoriesDoesNotCutShiftJisCharacters) {
  std::string name = dir_.Game() + "\\" + kSoShiftJis + "\\a.dat";
  EXPECT_FALSE(CreateFileWithDirectories(name));
  // The trailing byte 0x5C is also a backslash; the character converts as a whole to the UTF-8
  // name.
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / kSoUtf8 / "a.dat"));
  // Nothing else was made from the half of the character before its trailing byte.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    (void)entry;
    ++entries;
  }
  // A single entry shows that the lead byte was never split off as a folder of its own.
  EXPECT_EQ(entries, 1);
}

TEST_F(SystemUtilTest, GetFileModifiedTimeGivesTheRealTimeInSummerToo) {
  test::ScopedEnv zone("TZ", kCentralEurope);
  dir_.Write("save.dat", "x");
  // 2024-07-03 09:46:40 UTC is 11:46:40 summer time in Central Europe.
  SetModifiedTime("save.dat", 1720000000);
  std::tm local{};
  // The seconds come back unchanged while *local is filled in local time, with summer time in
  // effect and tm_isdst at 1.
  EXPECT_EQ(GetFileModifiedTime(dir_.Game("save.dat"), &local), 1720000000);
  EXPECT_EQ(local.tm_year, 124);
  EXPECT_EQ(local.tm_mon, 6);
  EXPECT_EQ(local.tm_mday, 3);
  EXPECT_EQ(local.tm_hour, 11);
  EXPECT_EQ(local.tm_min, 46);
  EXPECT_EQ(local.tm_sec, 40);
  EXPECT_EQ(local.tm_wday, 3);
  EXPECT_EQ(local.tm_isdst, 1);

  SetModifiedTime("save.dat", 1704067200);  // winter: 01:00 local
  EXPECT_EQ(GetFileModifiedTime(dir_.Game("save.dat"), &local), 1704067200);
  EXPECT_EQ(local.tm_hour, 1);
  EXPECT_EQ(local.tm_isdst, 0);
  // Without the tm pointer, only the seconds are returned.
  EXPECT_EQ(GetFileModifiedTime(dir_.Game("save.dat")), 1704067200);
}

TEST_F(SystemUtilTest, GetFileModifiedTimeOfWhatCannotBeOpenedIsZero) {
  fs::create_directories(dir_.path() / "folder");
  std::tm local{};
  local.tm_year = 99;
  EXPECT_EQ(GetFileModifiedTime(dir_.Game("absent.dat"), &local), 0);
  EXPECT_EQ(GetFileModifiedTime(dir_.Game("folder"), &local), 0);
  EXPECT_EQ(GetFileModifiedTime("", &local), 0);
  // On failure the result is 0 and *local is left untouched, so the 99 set above survives all
  // three calls.
  EXPECT_EQ(local.tm_year, 99);
}

TEST_F(SystemUtilTest, ChangeDirectoryReportsFailureAsTrue) {
  // Restores the process's current folder when the test ends, because ChangeDirectory changes it.
  test::ScopedCurrentDir restore(fs::current_path());
  fs::create_directories(dir_.path() / "Save");
  EXPECT_FALSE(ChangeDirectory(dir_.Game("save")));  // found ignoring case
  EXPECT_EQ(fs::current_path(), dir_.path() / "Save");
  EXPECT_TRUE(ChangeDirectory(dir_.Game("absent")));
  EXPECT_EQ(fs::current_path(), dir_.path() / "Save");
}

TEST_F(SystemUtilTest, SpecialFoldersComeInTheEnginesForm) {
  std::string home = dir_.Native(kSoUtf8);
  test::ScopedEnv homeVariable("HOME", home.c_str());
  test::ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
  // With XDG_DATA_HOME unset, the folder is .local/share under HOME, returned in engine form:
  // Shift_JIS bytes with backslashes.
  EXPECT_EQ(GetSpecialFolderPath(0x1A), dir_.Game() + "\\" + kSoShiftJis + "\\.local\\share");
  // This other id gives an empty string.
  EXPECT_EQ(GetSpecialFolderPath(0x24), "");
  EXPECT_FALSE(IsWindows9x());
}

TEST_F(SystemUtilTest, SavesUnderAHomeTheGameCannotSpellLandInThatHome) {
  // Shift_JIS has no "é": the folder reads "jos?" in the game's form.
  std::string home = dir_.Native("jos\xC3\xA9");
  fs::create_directories(home);
  test::ScopedEnv homeVariable("HOME", home.c_str());
  test::ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
  const std::string saveFolder = GetSpecialFolderPath(0x1A) + "\\Game";
  EXPECT_FALSE(CreateFileWithDirectories(saveFolder + "\\slot.dat"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(home) / ".local/share/Game/slot.dat"));
  test::ScopedCurrentDir restore(dir_.path());
  EXPECT_FALSE(ChangeDirectory(saveFolder));
  // Both file creation and ChangeDirectory reach the real home, not a folder named after the
  // substituted character.
  EXPECT_EQ(fs::current_path(), fs::path(home) / ".local/share/Game");
}

TEST_F(SystemUtilTest, ShellOpenHandsUrlsOnAndResolvesPaths) {
  platform::ScopedRecordingShellOpener opener;
  test::ScopedCurrentDir inside(dir_.path());
  dir_.Write("Docs/Manual.html", "x");
  ShellOpen(std::string("http://example.invalid/") + kSoShiftJis);
  ShellOpen("docs\\manual.html");
  ShellOpen(dir_.Game("docs\\manual.html"));
  ShellOpen("");
  const std::vector<std::string> expected = {std::string("http://example.invalid/") + kSoUtf8,
                                             "Docs/Manual.html", dir_.Native("Docs/Manual.html")};
  // The URL has its Shift_JIS converted to UTF-8. The relative path is matched ignoring case and
  // stays relative, the absolute one becomes a host path, and the empty target records nothing.
  EXPECT_EQ(opener.targets, expected);
}

TEST_F(SystemUtilTest, LocalDateTimeIsTheCurrentLocalTime) {
  test::ScopedEnv zone("TZ", kCentralEurope);
  platform::ScopedFakeCalendar calendar(1720000000);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Month is 1-based and year is the full year, unlike the fields of std::tm.
  GetLocalDateTime(year, month, day, hour, minute, second);
  EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
            std::vector<int>({2024, 7, 3, 11, 46, 40}));
}

TEST_F(SystemUtilTest, SleepMillisecondsGoesThroughTheSleepSeam) {
  platform::ScopedFakeSleep sleep;
  SleepMilliseconds(250);
  SleepMilliseconds(1);
  EXPECT_EQ(sleep.calls(), 2u);
  // Each call reaches the sleep seam once, and the recorded milliseconds add up to 250 + 1.
  EXPECT_EQ(sleep.total(), 251u);
}

}  // namespace
}  // namespace velmora
