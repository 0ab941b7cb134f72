// A real engine object in a game folder of its own, for unit tests of the engine.
//
// The folder is the current folder; the settings are those of a fresh start (boot
// script "main.iet", Shift_JIS, debug mode 1 at level 3) unless the test changes them
// before Start. The log is recorded instead of printed, the clock is fake, and the
// input state belongs to no window, so no key is ever pressed.
//
//   class MyTest : public test::EngineFixture {};
//   TEST_F(MyTest, Something) {
//     game.Write("main.iet", "[jump label=a]\n*a\n");
//     ASSERT_FALSE(Start());
//     RunFrames(1);
//     EXPECT_EQ(Log(), (std::vector<std::string>{...}));
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture();
  ~EngineFixture() override;

  // Sets a setting of the configuration store ("ini.DebugLevel", ...).
  void Set(const std::string& name, int32_t value);
  void Set(const std::string& name, const std::string& value);
  // Builds the engine (once) and initialises it; true when the boot script is missing.
  bool Start();
  // Starts on a boot script that stops at once, with messages logged but not the trace
  // of every block, and runs the first frame; for tests that run tags themselves.
  void StartStopped();
  // Advances the fake clock by `step` ms before each frame update, which advances the
  // tweens and then the engine.
  void RunFrames(int frames, uint32_t step = 16);
  // The log lines written so far, without their line breaks, and forgets them.
  std::vector<std::string> Log();
  // Runs a block of the command and parameters as line `line` of the running script,
  // issued by the engine itself when `engineIssued`.
  void Tag(const std::string& command, const CScriptBlock::Params& params = {}, bool engineIssued = false,
           int32_t line = 3);

  TempDir game;
  ScopedCurrentDir inside{game.path()};
  platform::ScopedFakeClock clock;
  platform::ScopedConsoleRecorder console;
  std::unique_ptr<CVelmora> engine;
};

}  // namespace velmora::test
