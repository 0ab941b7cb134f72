/*
 * Runs the engine in a real main window for scenario tests. SetUp points the settings singleton at
 * the test's game folder, and Create or Open make the window. Every Frame dispatches pending
 * window events, advances the fake clock and steps the main loop once. Each input helper pushes
 * one platform event and then runs a Frame so that the engine sees it.
 */
#include "tests/support/main_window_scenario.h"

#include <climits>

#include "classes/file/cpackfile.h"
#include "classes/tween/tweenregistry.h"
#include "platform/window/injected_input.h"

namespace velmora::test {
namespace {

constexpr uint32_t kCaptionStyle = 0x00CA0000;

}  // namespace

// Releases the settings singleton and clears the file caches, then sets the boot script, debug
// level and save and game paths before any window exists, so Create reads the test's values.
void MainWindowScenario::SetUp() {
  WindowTest::SetUp();
  CDynamicVariables::ReleaseInstance();
  ClearFileCaches();
  CPackFile::s_defaultPackName = game_.Game("none.pfs");
  Settings().Set("ini.Boot", std::string("main.iet"));
  Settings().Set("ini.DebugMode", 1);
  Settings().Set("ini.DebugLevel", 1);
  Settings().Set("SaveDataPath", game_.Game("save"));
  Settings().Set("GameDataPath", game_.Game());
}

void MainWindowScenario::TearDown() {
  // The window, and the engine with it, goes first, before the tweens and settings it may still
  // use are released.
  window_.reset();
  // Tweens still running (text coming in when a test ends at a click wait) go with
  // the engine that made them.
  ClearTweens();
  CDynamicVariables::ReleaseInstance();
  // Puts back the default pack name so later tests do not inherit this test's.
  CPackFile::s_defaultPackName = "root.pfs";
  WindowTest::TearDown();
}

void MainWindowScenario::Start(const std::string& script, int32_t width, int32_t height) {
  game_.Write("main.iet", script);
  Open(width, height);
}

void MainWindowScenario::Open(int32_t width, int32_t height) {
  Create(width, height);
  // A failed assertion in Create may leave window_ null, and Frame would then dereference it.
  if (HasFatalFailure()) return;
  Frame();
}

void MainWindowScenario::Create(int32_t width, int32_t height) {
  window_ = std::make_unique<SteppedMainWindow>();
  ASSERT_FALSE(window_->OnCreate(INT_MAX, INT_MAX, width, height, nullptr, "Velmora", "", kCaptionStyle,
                                 platform::SW_SHOWNORMAL, nullptr));
  DispatchPending();
}

void MainWindowScenario::Frame() {
  DispatchPending();
  // The clock is advanced by 16 before Step, so the pacer reads a later time on every frame.
  clock_.Advance(16);
  window_->Step();
}

void MainWindowScenario::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void MainWindowScenario::Key(int32_t key, bool down) {
  platform::PushKeyEvent(Handle(), key, down);
  Frame();
}

void MainWindowScenario::Press(int32_t key) {
  // Each Key runs its own frame, so a press takes two frames and the release arrives after the
  // down has been handled.
  Key(key, true);
  Key(key, false);
}

void MainWindowScenario::MovePointer(int32_t x, int32_t y) {
  platform::PushMouseMotion(Handle(), x, y);
  Frame();
}

void MainWindowScenario::MouseButton(int32_t button, bool down, int32_t x, int32_t y) {
  platform::PushMouseButton(Handle(), button, down, x, y);
  Frame();
}

void MainWindowScenario::Click(int32_t button, int32_t x, int32_t y) {
  MouseButton(button, true, x, y);
  MouseButton(button, false, x, y);
}

void MainWindowScenario::Wheel(float notches) {
  platform::PushMouseWheel(Handle(), notches);
  Frame();
}

void MainWindowScenario::TypeText(const std::string& utf8Text) {
  platform::PushTextInput(Handle(), utf8Text);
  Frame();
}

void MainWindowScenario::ComposeText(const std::string& utf8Text) {
  platform::PushTextEditing(Handle(), utf8Text);
  Frame();
}

std::shared_ptr<CSurface> MainWindowScenario::Screen() {
  // Drawing first makes the screenshot show the current state and not the last presented frame.
  Engine().Draw();
  Engine().stage->TakeScreenShot();
  return Engine().stage->screenshot;
}

}  // namespace velmora::test
