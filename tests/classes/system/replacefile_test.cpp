/*
 * Tests the file-writing helpers that replace a file's content through a ".tmp" sibling, so that
 * the target ends up holding either the new bytes or the old ones. WriteFileReplacing does it in
 * one call, while CReplacingFile splits it into Open, Write and Commit. Each of these returns
 * false on success and true on failure. The tests check that no temporary is left behind, that a
 * link at the temporary's name is not written through, that a failed write keeps the old file, and
 * that a relative name is resolved against the folder that was current at Open.
 */
#include "classes/system/replacefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Converts the relative name to the engine's form with dir.Game and passes the string's bytes and
// length, so an empty string writes a zero-byte file.
bool Write(const test::TempDir& dir, const std::string& relative, const std::string& bytes) {
  return WriteFileReplacing(dir.Game(relative), bytes.data(), bytes.size());
}

TEST(ReplaceFileTest, WritesNewFilesAndReplacesOldOnesWithoutATemporaryLeft) {
  test::TempDir dir;
  // The "new/folders" parents do not exist yet, so success here shows that missing folders are
  // created on the way.
  ASSERT_FALSE(Write(dir, "new/folders/file.dat", "first"));
  EXPECT_EQ(dir.Read("new/folders/file.dat"), "first");
  // Zero bytes still replace the file: it becomes empty rather than keeping "first".
  ASSERT_FALSE(Write(dir, "new/folders/file.dat", ""));
  EXPECT_EQ(dir.Read("new/folders/file.dat"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new/folders/file.dat.tmp"));
}

TEST(ReplaceFileTest, ALinkInThePlaceOfTheTemporaryFileIsNeverFollowed) {
  test::TempDir dir;
  dir.Write("elsewhere.dat", "kept");
  // If the writer opened the temporary's name by following this link, "new" would land in
  // elsewhere.dat instead of file.dat.
  std::filesystem::create_symlink(dir.path() / "elsewhere.dat", dir.path() / "file.dat.tmp");
  ASSERT_FALSE(Write(dir, "file.dat", "new"));
  EXPECT_EQ(dir.Read("elsewhere.dat"), "kept");
  EXPECT_EQ(dir.Read("file.dat"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "file.dat.tmp"));
}

TEST(ReplaceFileTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
  test::TempDir dir;
  dir.Write("file.dat", "old");
  // A folder holding the temporary's name makes the write fail before the target is touched.
  std::filesystem::create_directory(dir.path() / "file.dat.tmp");
  EXPECT_TRUE(Write(dir, "file.dat", "new"));
  EXPECT_EQ(dir.Read("file.dat"), "old");

  // The rename fails onto a folder: the temporary goes away again.
  std::filesystem::create_directories(dir.path() / "folder.dat/inside");
  EXPECT_TRUE(Write(dir, "folder.dat", "new"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "folder.dat.tmp"));
  // An empty name fails as well.
  EXPECT_TRUE(Write(dir, "", "new"));
}

TEST(ReplaceFileTest, AFileLandsInTheFolderItWasOpenedInWhateverFolderIsCurrentLater) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "saves");
  std::filesystem::create_directories(dir.path() / "game");
  // Open is called while "saves" is current, and Write and Commit run after ScopedCurrentDir has
  // switched away, so the target folder must be fixed at Open.
  CReplacingFile file;
  {
    test::ScopedCurrentDir saves(dir.path() / "saves");
    ASSERT_FALSE(file.Open("slot.dat"));
  }
  // Finished later (on another thread, say) while the game folder is current.
  test::ScopedCurrentDir game(dir.path() / "game");
  ASSERT_FALSE(file.Write("bytes", 5));
  // Commit comes after Write, and only then does slot.dat appear in "saves", with no ".tmp" left
  // there and nothing written in "game".
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(dir.Read("saves/slot.dat"), "bytes");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game/slot.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "saves/slot.dat.tmp"));
}

}  // namespace
}  // namespace velmora
