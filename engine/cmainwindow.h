// The game's main window and application at once: it creates the input state and the
// engine object when its window is created, runs one engine frame whenever no message
// waits, and turns window messages into the engine's close, resize and fullscreen
// handling, wheel notches into input, and any input into an exit in screen-saver mode.
//
// Every way of closing (the close box, Alt+F4, the engine's exit state) ends in a
// posted WM_DESTROY, whose handler saves (unless the engine is in its exit state) and
// ends the loop; the window itself goes when the object is deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/geometry/cpoint.h"
#include "classes/gui/win32/cgameapplication.h"
#include "classes/gui/win32/cgamewindow.h"

namespace velmora {

class CInput;
class CVelmora;

class CMainWindow : public CGameApplication, public CGameWindow {
 public:
  CMainWindow();
  ~CMainWindow() override;

  // Window, flags, input state, engine object and engine start-up; true on failure.
  bool OnCreate(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                const std::string& className, const std::string& title, uint32_t style, int32_t showCommand,
                platform::WindowHandle parent);
  bool Create(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
              const std::string& className, const std::string& title, uint32_t style, int32_t showCommand,
              platform::WindowHandle parent) override {
    return OnCreate(x, y, width, height, icon, className, title, style, showCommand, parent);
  }

  // The message loop. Running out of memory anywhere in it ends the program cleanly
  // rather than by an abort: the failed work unwinds (freeing what it held), the
  // game-wide data is saved, a message says why, and the result is kOutOfMemoryExit.
  int32_t Run() override;
  static constexpr int32_t kOutOfMemoryExit = 2;

  void OnFrame() override;
  void OnDraw() override;
  bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 intptr_t& result) override;

  CVelmora* GetEngine() const { return engine_.get(); }

 private:
  void PostDestroy();
  void OnWheelDelta(int32_t delta);
  int32_t EndForLackOfMemory();

  CInput* input_ = nullptr;
  std::unique_ptr<CVelmora> engine_;
  bool screenSaver_ = false;
  CPoint referencePoint_;
  // The part of a wheel notch that fine-grained wheels have reported so far.
  int32_t wheelRemainder_ = 0;
};

}  // namespace velmora
