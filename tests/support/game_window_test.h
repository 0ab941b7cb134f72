// A fixture for tests of the main window and its stage: the window system (see
// WindowTest), a game folder made the current folder with the boot script "main.iet"
// (a comment alone), fresh settings and file caches, and a main window opened on
// request with the engine inside it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/cmainwindow.h"
#include "engine/stage/cstage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_test.h"

namespace velmora::test {

class GameWindowTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens `window` as the main window, of the size and style, in place of one opened
  // before; true on failure.
  bool Open(std::unique_ptr<CMainWindow> window, int32_t width, int32_t height, uint32_t style);
  // The same for a plain borderless main window.
  bool Open(int32_t width, int32_t height);
  CStage& Stage();

  TempDir game_;
  ScopedCurrentDir inGame_{game_.path()};
  std::unique_ptr<CMainWindow> window_;
};

}  // namespace velmora::test
