/*
 * Checks the layer that turns game-form paths (backslash-separated, in the game's charset) into
 * native Linux paths and runs file operations on them. Components are matched to real names
 * ignoring case, using folder listings that are cached until ForgetFolderListings. MakeDirectory,
 * RenameFile, RemoveFile and SetCurrentDirectory return false on success and true on failure. The
 * fixture's TempDir gives each path in native and game form.
 */
#include "platform/file/native_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/charset/charset.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

class NativeFileTest : public ::testing::Test {
 protected:
  // Resets the charset kind so a test that switches it, such as Utf8GamesPassThrough, does not
  // carry the change into later tests.
  void TearDown() override { SetGameCharsetKind(0); }
  test::TempDir dir_;
};

TEST_F(NativeFileTest, BackslashesBecomeSlashesExceptInsideShiftJisCharacters) {
  // U+30BD (katakana "so") is 0x83 0x5C in Shift_JIS: its trailing byte is a backslash.
  dir_.Write("\xE3\x82\xBD/file.txt", "x");
  // Only the backslashes outside the two-byte character are separators. The expected native name
  // has that character decoded to UTF-8 and slashes between components.
  std::string name = dir_.Game() + "\\\x83\x5C\\file.txt";
  EXPECT_EQ(ToNativePath(name), dir_.Native("\xE3\x82\xBD/file.txt"));
  FILE* file = OpenFile(name, "rb");
  ASSERT_NE(file, nullptr);
  fclose(file);
}

TEST_F(NativeFileTest, LinuxFoldersWithCharactersTheGameCannotHoldStayReachable) {
  // Shift_JIS has no "é": the game form of such a folder is lossy ("jos?"), yet names
  // built on it must reach the folder itself, as a user's home or save folder must.
  const std::string home = "jos\xC3\xA9";
  const std::string summer = home + "/\xC3\xA9t\xC3\xA9";
  dir_.Write(summer + "/old.dat", "old");
  const std::string homeFolder = FromNativePath(dir_.Native(home));
  const std::string summerFolder = FromNativePath(dir_.Native(summer));
  EXPECT_EQ(ToNativePath(summerFolder + "\\old.dat"), dir_.Native(summer + "/old.dat"));
  EXPECT_TRUE(GetFileInfo(summerFolder + "\\old.dat").exists);
  EXPECT_FALSE(MakeDirectory(homeFolder + "\\save"));
  FILE* file = OpenFile(homeFolder + "\\save\\new.dat", "wb");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / home / "save" / "new.dat"));

  test::ScopedCurrentDir inside(dir_.path() / summer);
  const std::string current = GetCurrentDirectory();
  EXPECT_EQ(current, summerFolder);
  EXPECT_FALSE(SetCurrentDirectory(dir_.Game()));
  // Setting the lossy current form back must return to the real folder, as the next line checks.
  EXPECT_FALSE(SetCurrentDirectory(current));
  EXPECT_EQ(std::filesystem::current_path(), dir_.path() / summer);
}

TEST_F(NativeFileTest, FoldersDoNotOpenAsFiles) {
  dir_.Write("img/a.png", "x");
  // A folder opened with "rb" yields no FILE.
  EXPECT_EQ(OpenFile(dir_.Game("img"), "rb"), nullptr);
}

TEST_F(NativeFileTest, Utf8GamesPassThrough) {
  SetGameCharsetKind(2);
  dir_.Write("\xE3\x82\xBD.txt", "x");
  EXPECT_TRUE(GetFileInfo(dir_.Game() + "\\\xE3\x82\xBD.txt").exists);
}

TEST_F(NativeFileTest, MatchesComponentsIgnoringCase) {
  dir_.Write("Data/BG/Sky.PNG", "x");
  EXPECT_EQ(ToNativePath(dir_.Game("data\\bg\\sky.png")), dir_.Native("Data/BG/Sky.PNG"));
  // A component that matches nothing is kept as written, with the rest after it.
  EXPECT_EQ(ToNativePath(dir_.Game("DATA\\new\\File.txt")), dir_.Native("Data/new/File.txt"));
}

// Listings of folders are read once: what this process writes shows at once, what
// others change shows once the listings are forgotten (on the next start).
TEST_F(NativeFileTest, CaseMatchingSeesOwnChangesAtOnceAndOthersAfterForgetting) {
  dir_.Write("Data/Old.txt", "x");
  EXPECT_EQ(ToNativePath(dir_.Game("data/old.txt")), dir_.Native("Data/Old.txt"));
  // Data matches a real folder, but new.txt matches nothing, so it is kept as written.
  EXPECT_EQ(ToNativePath(dir_.Game("data/new.txt")), dir_.Native("Data/new.txt"));
  dir_.Write("Data/New.TXT", "y");
  // Written around this layer, so the cached listing of Data still lacks New.TXT and the name
  // stays as written.
  EXPECT_EQ(ToNativePath(dir_.Game("data/new.txt")), dir_.Native("Data/new.txt"));
  ForgetFolderListings();
  EXPECT_EQ(ToNativePath(dir_.Game("data/new.txt")), dir_.Native("Data/New.TXT"));
  // A removal made through this layer updates the cached listing at once, so old.txt no longer
  // maps to Old.txt.
  ASSERT_FALSE(RemoveFile(dir_.Game("Data/Old.txt")));
  EXPECT_EQ(ToNativePath(dir_.Game("data/old.txt")), dir_.Native("Data/old.txt"));
  // A file made by CreateNewFile joins the listing at once, so a later lowercase lookup finds its
  // real case.
  FILE* created = CreateNewFile(dir_.Game("Data/Third.txt"));
  ASSERT_NE(created, nullptr);
  fclose(created);
  EXPECT_EQ(ToNativePath(dir_.Game("data/third.txt")), dir_.Native("Data/Third.txt"));
}

// A name as written is opened even where the listing was read before it existed.
TEST_F(NativeFileTest, OpensNamesAsWrittenWhateverTheListingsSay) {
  dir_.Write("Data/Old.txt", "x");
  EXPECT_EQ(ToNativePath(dir_.Game("data/old.txt")), dir_.Native("Data/Old.txt"));
  dir_.Write("Data/Later.txt", "y");
  // Opens even though Data's cached listing was read before Later.txt existed.
  FILE* file = OpenFile(dir_.Game("Data\\Later.txt"), "rb");
  ASSERT_NE(file, nullptr);
  fclose(file);
  // An all-uppercase name still reaches Old.txt by case matching.
  file = OpenFile(dir_.Game("DATA\\OLD.TXT"), "rb");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(OpenFile(dir_.Game("Data\\Absent.txt"), "rb"), nullptr);
}

TEST_F(NativeFileTest, FoldersFilesAndRenames) {
  EXPECT_FALSE(MakeDirectory(dir_.Game("save")));
  // A folder that already exists counts as a failure.
  EXPECT_TRUE(MakeDirectory(dir_.Game("save")));  // already there
  FILE* file = OpenFile(dir_.Game("save\\a.tmp"), "wb");
  ASSERT_NE(file, nullptr);
  fputs("hello", file);
  fclose(file);
  EXPECT_FALSE(RenameFile(dir_.Game("save\\a.tmp"), dir_.Game("save\\a.dat")));
  FileInfo info = GetFileInfo(dir_.Game("save\\a.dat"));
  EXPECT_TRUE(info.exists);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_EQ(info.size, 5);
  EXPECT_GT(info.modifiedTime, 0);
  EXPECT_TRUE(GetFileInfo(dir_.Game("save")).isDirectory);
  EXPECT_EQ(ListDirectory(dir_.Game("save")), std::vector<std::string>{"a.dat"});
  EXPECT_FALSE(RemoveFile(dir_.Game("save\\a.dat")));
  EXPECT_FALSE(GetFileInfo(dir_.Game("save\\a.dat")).exists);
  // Removing a file that is already gone reports failure.
  EXPECT_TRUE(RemoveFile(dir_.Game("save\\a.dat")));
}

TEST_F(NativeFileTest, CurrentFolderAndProgramPathInGameForm) {
  test::ScopedCurrentDir inside(dir_.path());
  EXPECT_EQ(GetCurrentDirectory(), dir_.Game());
  EXPECT_FALSE(SetCurrentDirectory(dir_.Game()));
  // A folder that does not exist cannot become current.
  EXPECT_TRUE(SetCurrentDirectory(dir_.Game("absent")));
  std::string program = GetProgramPath();
  // The program path comes back in game form: rooted with a backslash and free of slashes.
  EXPECT_EQ(program.front(), '\\');
  EXPECT_EQ(program.find('/'), std::string::npos);
}

TEST_F(NativeFileTest, AnOpenFileTellsWhereTheSystemFoundIt) {
  dir_.Write("real/a.txt", "a");
  std::filesystem::create_directory_symlink(dir_.path() / "real", dir_.path() / "door");
  FILE* file = OpenFile(dir_.Game("door\\a.txt"), "rb");
  ASSERT_NE(file, nullptr);
  // The path is the one reached through the symlink, so it names real, not door.
  EXPECT_EQ(GetOpenFilePath(file), std::filesystem::canonical(dir_.path() / "real" / "a.txt").string());
  fclose(file);
  // A null FILE gives an empty string.
  EXPECT_EQ(GetOpenFilePath(nullptr), "");
}

}  // namespace
}  // namespace velmora::platform
