#include "classes/system/callnative.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_plugins.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A game folder with the test plug-ins in it, and another folder beside it.
class CallNativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(game_.path() / "Plugins");
    fs::copy_file(test::TestPluginPath("test_plugin.so"), game_.path() / "plugin.so");
    fs::copy_file(test::TestPluginPath("test_plugin.so"), game_.path() / "Plugins/Tool.so");
    fs::copy_file(test::TestPluginPath("test_plugin_without_delete.so"), game_.path() / "nodelete.so");
    fs::copy_file(test::TestPluginPath("test_plugin.so"), outside_.path() / "plugin.so");
    CDynamicVariables::GetInstance()->Set("GameDataPath", game_.Game());
  }
  void TearDown() override { CDynamicVariables::ReleaseInstance(); }

  test::TempDir game_;
  test::TempDir outside_;
  test::ScopedEnv deleted_{"VELMORA_TEST_PLUGIN_DELETED", nullptr};
};

TEST_F(CallNativeTest, CallsTheFunctionAndGivesTheTextBackThroughDelete) {
  EXPECT_EQ(CallNative("plugin.so", "Echo", "hello"), "echo:hello");
  const char* deleted = getenv("VELMORA_TEST_PLUGIN_DELETED");
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(std::string(deleted), "echo:hello");
  // The library is loaded afresh for each call.
  EXPECT_EQ(CallNative("plugin.so", "Echo", ""), "echo:");
}

TEST_F(CallNativeTest, WindowsNamesFindTheSharedObject) {
  EXPECT_EQ(CallNative("plugin.dll", "Echo", "a"), "echo:a");
  EXPECT_EQ(CallNative("PLUGINS\\tool.DLL", "Echo", "b"), "echo:b");
  EXPECT_EQ(CallNative("Plugins/Tool.so", "Echo", "c"), "echo:c");
}

TEST_F(CallNativeTest, EveryFailureGivesTheEmptyText) {
  EXPECT_EQ(CallNative("plugin.so", "Absent", "x"), "");
  EXPECT_EQ(CallNative("plugin.so", "ReturnNull", "x"), "");
  EXPECT_EQ(CallNative("absent.dll", "Echo", "x"), "");
  EXPECT_EQ(CallNative("", "Echo", "x"), "");
  // Text came back, but without "Delete" it cannot be handed back.
  EXPECT_EQ(CallNative("nodelete.so", "Echo", "x"), "");
}

TEST_F(CallNativeTest, AModuleAWriterMadeIsNeverLoaded) {
  test::TempDir userData;
  test::ScopedEnv userDataHome("XDG_DATA_HOME", userData.Native().c_str());
  test::ScopedCurrentDir inside(game_.path());
  CWrittenFiles::Instance().Open(fs::canonical(game_.path()).string());
  ForgetWrittenCodeRefusals(true);
  // What a download would have put in the place of the game's module (".dll" names the
  // ".so" in its place).
  const std::string native = game_.Native("plugin.so");
  fs::remove(native);
  ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
  fs::copy_file(test::TestPluginPath("test_plugin.so"), native);
  CWrittenFiles::Instance().EndWrite(native);
  fs::create_symlink("plugin.so", game_.path() / "alias.so");
  for (const char* module : {"plugin.so", "PLUGIN.DLL", "alias.so"}) {
    EXPECT_EQ(CallNative(module, "Echo", "x"), "") << module;
    EXPECT_EQ(getenv("VELMORA_TEST_PLUGIN_DELETED"), nullptr) << module;
  }
  // Noted once for the log, by the file it is.
  const std::vector<std::string> noted = TakeWrittenCodeRefusals();
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_EQ(noted[0].substr(noted[0].rfind('\\') + 1), "plugin.so");
  EXPECT_EQ(CallNative("Plugins/Tool.so", "Echo", "c"), "echo:c");
  CWrittenFiles::Instance().Close();
}

TEST_F(CallNativeTest, LoadsNothingFromOutsideTheGameFolder) {
  fs::create_symlink(outside_.path() / "plugin.so", game_.path() / "link.so");
  const std::string outsideName = outside_.path().filename().string();
  const std::string refused[] = {
      outside_.Game("plugin.so"),            // absolute
      outside_.Native("plugin.so"),          // absolute, Linux form
      "..\\" + outsideName + "\\plugin.so",  // up and out
      "Plugins\\..\\..\\" + outsideName + "\\plugin.so",
      "Plugins/../plugin.so",  // stays inside, but ".." is refused all the same
      "link.so",               // a link that leads outside
      "C:plugin.so",
      "\\\\server\\share\\plugin.dll",
  };
  for (const std::string& module : refused) EXPECT_EQ(CallNative(module, "Echo", "x"), "") << module;
  EXPECT_EQ(getenv("VELMORA_TEST_PLUGIN_DELETED"), nullptr);
}

TEST_F(CallNativeTest, WithoutAGameFolderTheCurrentFolderCounts) {
  CDynamicVariables::ReleaseInstance();
  test::ScopedCurrentDir inside(game_.path() / "Plugins");
  EXPECT_EQ(CallNative("tool.so", "Echo", "here"), "echo:here");
  EXPECT_EQ(CallNative("..\\plugin.so", "Echo", "up"), "");
}

}  // namespace
}  // namespace velmora
