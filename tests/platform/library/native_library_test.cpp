#include "platform/library/native_library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/test_plugins.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

class NativeLibraryTest : public ::testing::Test {
 protected:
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
  EXPECT_TRUE(library.Open(game_.Native("plugins/test_plugin.so"), ""));
  // A folder whose name merely begins like the game folder's is another folder.
  EXPECT_TRUE(library.Open(game_.Native("plugins/test_plugin.so"), game_.Native("plug")));
}

TEST_F(NativeLibraryTest, ALinkInsideTheFolderToALibraryInsideIsFine) {
  fs::create_symlink(game_.path() / "plugins/test_plugin.so", game_.path() / "alias.so");
  NativeLibrary library;
  EXPECT_FALSE(library.Open(game_.Native("alias.so"), game_.Native()));
}

}  // namespace
}  // namespace velmora::platform
