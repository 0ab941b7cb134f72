// A real engine object in a game folder of its own, for unit tests of the engine.
//
// The folder is the current folder; the settings are those of a fresh start (boot
// script "main.iet", Shift_JIS, debug mode 1 at level 3) unless the test changes them
// before Start. The log is recorded instead of printed, the clock is fake, and the
// input state belongs to no window, so no key is ever pressed.
//
// The engine draws in software into a picture in memory (it has no window), or, when
// the test asks for the hardware renderer before Start, through the hardware
// renderer (GL through Mesa) into a borderless window of the game's size that is
// never shown to a player. OnBothRenderers runs a test once with each:
//
//   class MyPictures : public test::OnBothRenderers<MyTest> {};
//   TEST_P(MyPictures, Something) { ... CaptureScreen(picture) ... }
//   INSTANTIATE_TEST_SUITE_P(Renderers, MyPictures, test::BothRenderers(), test::RendererName);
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "platform/clock/clock.h"
#include "platform/clock/cpu_clock.h"
#include "platform/console/console.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
class CMainWindow;
class CSurface;
}  // namespace velmora

namespace velmora::test {

enum class Renderer { kSoftware, kHardware };

inline auto BothRenderers() {
  return ::testing::Values(Renderer::kSoftware, Renderer::kHardware);
}
std::string RendererName(const ::testing::TestParamInfo<Renderer>& info);

// The largest difference of a colour channel between a picture drawn by the renderer
// and the one the blend formulas give, for plain pictures drawn at whole pixels: none
// in software; the device blends with exact fractions where the software kernels
// shift, which moves a channel by up to 2 steps.
inline int32_t PictureTolerance(Renderer renderer) {
  return renderer == Renderer::kSoftware ? 0 : 2;
}

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture();
  ~EngineFixture() override;

  // Before Start: the back-end the engine draws with.
  void UseRenderer(Renderer renderer) { renderer_ = renderer; }
  Renderer GetRenderer() const { return renderer_; }
  // The frame drawn last, as the renderer hands it over (32-bit, the screen's size).
  void CaptureScreen(CSurface& picture);
  // A pixel of the frame drawn last (0xRRGGBB); -1 outside it.
  int32_t ScreenPixel(int32_t x, int32_t y);

  // The game folder is the save folder too (the engine's default), and only messages of
  // level 1 are logged.
  void KeepSavesInTheGameFolder();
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
  // Writes the slot save `name` (in the save folder) with the engine's writer after
  // `change` made the state what the test needs (hostile, say), then puts the running
  // game back as it was; the log of that is dropped. The save is marked under the key of
  // another user, as a save from elsewhere is (kForeign), or under this user's, as the
  // player's own game (kOwn). `write`, when given, writes the archive in place of the
  // engine's writer (for what the writer never writes).
  void WriteAlteredSave(const std::string& name, const std::function<void(CVelmora&)>& change,
                        CSaveData::Origin origin = CSaveData::Origin::kForeign,
                        const std::function<void(CVelmora&, CSerializer&)>& write = nullptr);

  // The user's data folder, where the key of the player's own saves lives: the test's.
  TempDir userData;
  ScopedEnv userDataHome{"XDG_DATA_HOME", userData.Native().c_str()};
  TempDir game;
  ScopedCurrentDir inside{game.path()};
  platform::ScopedFakeClock clock;
  // The game thread's processor clock, which the budgets of saves from elsewhere are
  // charged by: still unless the test moves it (tests/support/foreign_work.h).
  platform::ScopedFakeCpuClock cpuClock;
  platform::ScopedConsoleRecorder console;
  // The hardware renderer's window; declared before the engine, which goes first.
  std::unique_ptr<CMainWindow> window;
  std::unique_ptr<CVelmora> engine;

 private:
  Renderer renderer_ = Renderer::kSoftware;
};

// A fixture run once with each renderer, the test's parameter.
template <class Fixture>
class OnBothRenderers : public Fixture, public ::testing::WithParamInterface<Renderer> {
 protected:
  OnBothRenderers() { this->UseRenderer(GetParam()); }
};

}  // namespace velmora::test
