// The sanitizer build of the program started by hand, without the test runner's
// LSAN_OPTIONS: the memory that libraries keep for good is no finding, a block that
// nobody frees still is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/engine_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_plugins.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_LEAK_CHECKER 1
#endif
#endif

namespace velmora {
namespace {

class LeakCheckProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VELMORA_TEST_LEAK_CHECKER
    GTEST_SKIP() << "the leak checker is part of the sanitizer build only";
#endif
    std::filesystem::copy_file(test::TestPluginPath("test_plugin.so"), game.path() / "plugin.so");
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  }

  // Text in a system font: fontconfig sets itself up and keeps what it read.
  static constexpr char kText[] = "[print data=\"abc\"]\n";
  test::GameFolder game;
  test::ScopedEnv noLeakSettings{"LSAN_OPTIONS", nullptr};
};

TEST_F(LeakCheckProgramTest, ACleanQuitEndsWithStatusZeroAndNoReport) {
  game.Write("main.iet",
             std::string(kText) + "[callnative module=plugin.so method=Echo param=hi result=r]\n[exit]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
}

TEST_F(LeakCheckProgramTest, ABlockNobodyFreesIsStillReported) {
  game.Write("main.iet", std::string(kText) + "[callnative module=plugin.so method=Leak result=r]\n[exit]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.errors.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Direct leak of 4321 byte(s) in 1 object(s)"), std::string::npos) << run.errors;
  // Only the lost block: what the libraries keep is still left out.
  EXPECT_NE(run.errors.find("SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)."),
            std::string::npos)
      << run.errors;
}

}  // namespace
}  // namespace velmora
