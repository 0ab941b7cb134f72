/*
 * Prepares each test's game folder and settings, opens the main window with its engine on request,
 * and undoes both in TearDown.
 */
#include "tests/support/game_window_test.h"

#include <climits>
#include <string>
#include <utility>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"

namespace velmora::test {

void GameWindowTest::SetUp() {
  WindowTest::SetUp();
  // Dropping the settings store makes each test start from fresh settings.
  CDynamicVariables::ReleaseInstance();
  ClearFileCaches();
  CPackFile::s_defaultPackName = game_.Game("none.pfs");
  game_.Write("main.iet", "; boot\n");
  CDynamicVariables::GetInstance()->Set("ini.Boot", std::string("main.iet"));
}

void GameWindowTest::TearDown() {
  // The window goes first, while the settings store still exists.
  window_.reset();
  CDynamicVariables::ReleaseInstance();
  CPackFile::s_defaultPackName = "root.pfs";
  WindowTest::TearDown();
}

bool GameWindowTest::Open(std::unique_ptr<CMainWindow> window, int32_t width, int32_t height,
                          uint32_t style) {
  window_ = std::move(window);
  const bool failed = window_->OnCreate(INT_MAX, INT_MAX, width, height, nullptr, "Velmora", "", style,
                                        platform::SW_SHOWNORMAL, nullptr);
  // Messages queued by the window's creation are handled before the caller looks at it.
  DispatchPending();
  return failed;
}

bool GameWindowTest::Open(int32_t width, int32_t height) {
  // The old window is destroyed before the new one is created.
  window_.reset();
  return Open(std::make_unique<CMainWindow>(), width, height, platform::WS_POPUP);
}

CStage& GameWindowTest::Stage() {
  return *window_->GetEngine()->stage;
}

}  // namespace velmora::test
