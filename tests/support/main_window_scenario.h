// A fixture for scenarios on the engine in its main window: a game folder of its own
// with the boot script the test writes, a fake clock stepped one frame at a time, and
// the player's input arriving as events through the window system, as it would from
// a real keyboard and mouse.
//
//   class MyScenario : public test::MainWindowScenario {};
//   TEST_F(MyScenario, Something) {
//     Start("[var name=a data=1]\n[stop]\n");
//     EXPECT_EQ(Int("a"), 1);
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/graphics/csurface.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/window_types.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_test.h"

namespace velmora::test {

class MainWindowScenario : public WindowTest {
 protected:
  // The main window with one step of its main loop: the frame clock is read as the
  // pacer reads it (without sleeping: the clock is fake), then the frame runs.
  class SteppedMainWindow : public CMainWindow {
   public:
    void Step() {
      fps_->Now();
      OnFrame();
    }
  };

  void SetUp() override;
  void TearDown() override;

  CDynamicVariables& Settings() { return *CDynamicVariables::GetInstance(); }
  CVelmora& Engine() { return *window_->GetEngine(); }
  int32_t Int(const std::string& name) { return Engine().variables->GetInt(name); }

  // Writes the boot script, opens the main window of the size on it and runs its
  // first frame.
  void Start(const std::string& script, int32_t width = 320, int32_t height = 240);
  // The same on the boot script that the game folder holds.
  void Open(int32_t width, int32_t height);
  // Opens the main window as Open does, without running a frame.
  void Create(int32_t width, int32_t height);
  platform::WindowHandle Handle() { return window_->GetWindowHandle(); }
  // Dispatches what waits, advances the clock by one frame and runs the frame.
  void Frame();
  void Frames(int count);

  // The player's input, each event followed by a frame: a key going down or up, a key
  // pressed and released, the pointer moved to (x, y) of the client area, a mouse
  // button going down or up there, pressed and released there, the wheel turned by
  // some notches. Keys go to the window with the keyboard focus.
  void Key(int32_t key, bool down);
  void Press(int32_t key);
  void MovePointer(int32_t x, int32_t y);
  void MouseButton(int32_t button, bool down, int32_t x, int32_t y);
  void Click(int32_t button, int32_t x = 10, int32_t y = 10);
  void Wheel(float notches);
  // Text (UTF-8) typed into the window, and an input method's composition changing to
  // a text, each as one event followed by a frame.
  void TypeText(const std::string& utf8Text);
  void ComposeText(const std::string& utf8Text);
  // Draws a frame and reads what the window shows.
  std::shared_ptr<CSurface> Screen();

  // The user's data folder, where the key of the player's own saves lives: the test's.
  TempDir userData_;
  ScopedEnv userDataHome_{"XDG_DATA_HOME", userData_.Native().c_str()};
  TempDir game_;
  ScopedCurrentDir inGame_{game_.path()};
  platform::ScopedFakeClock clock_;
  platform::ScopedConsoleRecorder console_;
  platform::ScopedMessageBoxRecorder boxes_;
  std::unique_ptr<SteppedMainWindow> window_;
};

}  // namespace velmora::test
