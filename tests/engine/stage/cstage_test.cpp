#include "engine/stage/cstage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/geometry/cpoint.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

// The main window of a small game: its stage presents frames through the software
// renderer.
class StageTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CDynamicVariables::ReleaseInstance();
    ClearFileCaches();
    CPackFile::s_defaultPackName = game_.Game("none.pfs");
    game_.Write("main.iet", "; boot\n");
    CDynamicVariables::GetInstance()->Set("ini.Boot", std::string("main.iet"));
    window_ = std::make_unique<CMainWindow>();
    ASSERT_FALSE(window_->OnCreate(INT_MAX, INT_MAX, 160, 120, nullptr, "Velmora", "", platform::WS_POPUP,
                                   platform::SW_SHOWNORMAL, nullptr));
    DispatchPending();
  }
  void TearDown() override {
    window_.reset();
    CDynamicVariables::ReleaseInstance();
    CPackFile::s_defaultPackName = "root.pfs";
    WindowTest::TearDown();
  }
  CStage& Stage() { return *window_->GetEngine()->stage; }

  test::TempDir game_;
  test::ScopedCurrentDir inGame_{game_.path()};
  std::unique_ptr<CMainWindow> window_;
};

TEST_F(StageTest, FramesArePresentedThroughTheSoftwareRenderer) {
  auto renderer = std::dynamic_pointer_cast<CGdiRenderer>(Stage().renderer->GetActive());
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(Stage().GetRenderer(), Stage().renderer);
  EXPECT_EQ(renderer->GetWidth(), 160);
  EXPECT_EQ(renderer->GetHeight(), 120);
  ASSERT_NE(Stage().renderer->GetLayerFactory(), nullptr);

  // Something drawn into the picture, then a frame: the frame shows what the layers
  // drew (nothing yet), so the window is black.
  renderer->Fill(0xFF336699);
  renderer->Present();
  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(renderer->GetFramebuffer()->ReadWindow(shown, width, height));
  ASSERT_EQ(width, 160);
  EXPECT_EQ(shown[0], 0x99);
  window_->OnDraw();
  ASSERT_FALSE(renderer->GetFramebuffer()->ReadWindow(shown, width, height));
  std::vector<uint8_t> black(shown.size(), 0);
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  EXPECT_TRUE(shown == black);
}

TEST_F(StageTest, PicturesOfTheGameLoadThroughTheCache) {
  CSurface picture;
  ASSERT_FALSE(picture.Init(8, 4, ISurface::PIXEL_A8R8G8B8, 0));
  picture.Fill(0x80402010);
  CPng png;
  CPngWriteBuffer buffer;
  ASSERT_FALSE(png.Save(&picture, buffer, -1));
  game_.Write("image/bg.png", std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetUsed()));

  CSurfaceManager& cache = *Stage().surfaceManager;
  std::shared_ptr<ISurface> loaded = cache.Load("image\\bg");  // the extension found by the loaders
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 8);
  EXPECT_EQ(loaded->GetPixel(CPoint(7, 3)), 0x80402010);
  EXPECT_EQ(cache.GetTotal(), 8 * 4 * 4);
  EXPECT_EQ(cache.Load("missing.png"), nullptr);
}

}  // namespace
}  // namespace velmora
