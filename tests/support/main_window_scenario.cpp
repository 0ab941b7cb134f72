#include "tests/support/main_window_scenario.h"

#include <climits>

#include "classes/file/cpackfile.h"

namespace velmora::test {
namespace {

constexpr uint32_t kCaptionStyle = 0x00CA0000;

}  // namespace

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
  window_.reset();
  CDynamicVariables::ReleaseInstance();
  CPackFile::s_defaultPackName = "root.pfs";
  WindowTest::TearDown();
}

void MainWindowScenario::Start(const std::string& script, int32_t width, int32_t height) {
  game_.Write("main.iet", script);
  Open(width, height);
}

void MainWindowScenario::Open(int32_t width, int32_t height) {
  window_ = std::make_unique<SteppedMainWindow>();
  ASSERT_FALSE(window_->OnCreate(INT_MAX, INT_MAX, width, height, nullptr, "Velmora", "", kCaptionStyle,
                                 platform::SW_SHOWNORMAL, nullptr));
  Frame();
}

void MainWindowScenario::Frame() {
  DispatchPending();
  clock_.Advance(16);
  window_->Step();
}

void MainWindowScenario::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

}  // namespace velmora::test
