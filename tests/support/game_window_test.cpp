#include "tests/support/game_window_test.h"

#include <climits>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"

namespace velmora::test {

void GameWindowTest::SetUp() {
  WindowTest::SetUp();
  CDynamicVariables::ReleaseInstance();
  ClearFileCaches();
  CPackFile::s_defaultPackName = game_.Game("none.pfs");
  game_.Write("main.iet", "; boot\n");
  CDynamicVariables::GetInstance()->Set("ini.Boot", std::string("main.iet"));
}

void GameWindowTest::TearDown() {
  window_.reset();
  CDynamicVariables::ReleaseInstance();
  CPackFile::s_defaultPackName = "root.pfs";
  WindowTest::TearDown();
}

bool GameWindowTest::Open(int32_t width, int32_t height) {
  window_.reset();
  window_ = std::make_unique<CMainWindow>();
  if (window_->OnCreate(INT_MAX, INT_MAX, width, height, nullptr, "Velmora", "", platform::WS_POPUP,
                        platform::SW_SHOWNORMAL, nullptr))
    return true;
  DispatchPending();
  return false;
}

CStage& GameWindowTest::Stage() {
  return *window_->GetEngine()->stage;
}

}  // namespace velmora::test
