/*
 * Checks loading native libraries. Open loads a file only when its resolved location, after links
 * and "..", lies inside a given folder and the file is a library; OpenAnywhere skips the folder
 * rule. Both return false on success. A check installed with SetLibraryFileCheck receives a
 * descriptor of the file to be loaded, and WasRefused tells its refusals apart from other
 * failures. Each load must yield the library of the file it opened, even when descriptor numbers
 * repeat.
 */
#include "platform/library/native_library.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_plugins.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

class NativeLibraryTest : public ::testing::Test {
 protected:
  // The game folder gets the plugin under plugins/ and the outside folder an identical copy, so a
  // refusal of the copy can only come from where it lies.
  void SetUp() override {
    fs::create_directories(game_.path() / "plugins");
    fs::copy_file(test::TestPluginPath("test_plugin.so"), game_.path() / "plugins/test_plugin.so");
    fs::copy_file(test::TestPluginPath("test_plugin.so"), outside_.path() / "test_plugin.so");
  }

  test::TempDir game_;
  test::TempDir outside_;
};

TEST_F(NativeLibraryTest, LoadsALibraryInsideTheFolderAndFindsItsExports) {
  NativeLibrary library;
  ASSERT_FALSE(library.Open(game_.Native("plugins/test_plugin.so"), game_.Native()));
  EXPECT_TRUE(library.IsOpen());
  EXPECT_NE(library.FindSymbol("Echo"), nullptr);
  EXPECT_NE(library.FindSymbol("Delete"), nullptr);
  EXPECT_EQ(library.FindSymbol("Absent"), nullptr);
  library.Close();
  EXPECT_FALSE(library.IsOpen());
  EXPECT_EQ(library.FindSymbol("Echo"), nullptr);
}

TEST_F(NativeLibraryTest, RefusesWhatIsNotALibraryInsideTheFolder) {
  fs::create_symlink(outside_.path() / "test_plugin.so", game_.path() / "link.so");
  game_.Write("text.so", "not a library");
  // The ".." climbs out of the game folder into the outside one, so this path is refused once
  // resolved.
  const std::string refused[] = {
      outside_.Native("test_plugin.so"),  // another folder
      game_.Native("plugins/../../") + outside_.path().filename().string() + "/test_plugin.so",
      game_.Native("link.so"),  // a link that leads outside
      game_.Native("plugins"),  // a folder
      game_.Native("text.so"),  // no library
      game_.Native("absent.so"),
      "",
  };
  for (const std::string& path : refused) {
    NativeLibrary library;
    EXPECT_TRUE(library.Open(path, game_.Native())) << path;
    EXPECT_FALSE(library.IsOpen()) << path;
  }
  NativeLibrary library;
  // An empty folder allows nothing.
  EXPECT_TRUE(library.Open(game_.Native("plugins/test_plugin.so"), ""));
  // A folder whose name merely begins like the game folder's is another folder.
  EXPECT_TRUE(library.Open(game_.Native("plugins/test_plugin.so"), game_.Native("plug")));
}

TEST_F(NativeLibraryTest, ALinkInsideTheFolderToALibraryInsideIsFine) {
  // The link resolves to a file inside the folder, so where it leads is what counts, not that it
  // is a link.
  fs::create_symlink(game_.path() / "plugins/test_plugin.so", game_.path() / "alias.so");
  NativeLibrary library;
  EXPECT_FALSE(library.Open(game_.Native("alias.so"), game_.Native()));
}

// The check sees the file that will be loaded, whatever name reached it.
int checkedDescriptors = 0;
std::string refusedInode;
bool RefuseTheInode(int descriptor) {
  // Counting calls lets the test show that the check runs once per load attempt.
  ++checkedDescriptors;
  struct stat st;
  return fstat(descriptor, &st) == 0 && std::to_string(st.st_ino) == refusedInode;
}

class CheckedLibraryTest : public NativeLibraryTest {
 protected:
  // The constructor installs the check, and the destructor removes it and forgets the inode so
  // that later tests load without it.
  CheckedLibraryTest() { SetLibraryFileCheck(RefuseTheInode); }
  ~CheckedLibraryTest() override {
    SetLibraryFileCheck(nullptr);
    refusedInode.clear();
  }
};

TEST_F(CheckedLibraryTest, AFileTheCheckRefusesIsNeverLoadedUnderAnyName) {
  fs::copy_file(test::TestPluginPath("test_plugin.so"), game_.path() / "refused.so");
  fs::create_symlink(game_.path() / "refused.so", game_.path() / "alias.so");
  struct stat st;
  ASSERT_EQ(stat(game_.Native("refused.so").c_str(), &st), 0);
  // The link shares this inode, so both names must be refused.
  refusedInode = std::to_string(st.st_ino);
  checkedDescriptors = 0;
  for (const std::string& name : {game_.Native("refused.so"), game_.Native("alias.so")}) {
    NativeLibrary library;
    EXPECT_TRUE(library.Open(name, game_.Native())) << name;
    EXPECT_TRUE(library.WasRefused()) << name;
    EXPECT_FALSE(library.IsOpen()) << name;
    NativeLibrary anywhere;
    EXPECT_TRUE(anywhere.OpenAnywhere(name)) << name;
    EXPECT_TRUE(anywhere.WasRefused()) << name;
  }
  // Two names, each tried by Open and by OpenAnywhere, make four attempts and four checks.
  EXPECT_EQ(checkedDescriptors, 4);
  NativeLibrary library;
  EXPECT_FALSE(library.Open(game_.Native("plugins/test_plugin.so"), game_.Native()));
  EXPECT_FALSE(library.WasRefused());
  // A file the check passes loads normally and costs one more check.
  EXPECT_EQ(checkedDescriptors, 5);
}

TEST_F(NativeLibraryTest, EachLoadGetsTheLibraryOfItsOwnFile) {
  // Loaded through descriptors, whose numbers come again: a library the loader still
  // holds must never stand in for the file a later load opened under the same number.
  fs::copy_file(test::TestPluginPath("test_plugin_without_delete.so"), game_.path() / "without.so");
  // Three rounds let descriptor numbers come around again. Each load's symbols must match its own
  // file, with Delete present or absent as that file has it.
  for (int round = 0; round < 3; ++round) {
    NativeLibrary with;
    ASSERT_FALSE(with.Open(game_.Native("plugins/test_plugin.so"), game_.Native()));
    EXPECT_NE(with.FindSymbol("Delete"), nullptr);
    with.Close();
    NativeLibrary without;
    ASSERT_FALSE(without.Open(game_.Native("without.so"), game_.Native()));
    EXPECT_EQ(without.FindSymbol("Delete"), nullptr);
    EXPECT_NE(without.FindSymbol("Echo"), nullptr);
    NativeLibrary again;
    ASSERT_FALSE(again.OpenAnywhere(game_.Native("plugins/test_plugin.so")));
    EXPECT_NE(again.FindSymbol("Delete"), nullptr);
  }
}

}  // namespace
}  // namespace velmora::platform
