#include "engine/stage/cstage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/font/cfontrenderer.h"
#include "classes/geometry/cpoint.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/font_support.h"
#include "tests/support/game_window_test.h"
#include "tests/support/image_writers.h"
#include "tests/support/rft_writer.h"

namespace velmora {
namespace {

std::string GreyPng(int width, int height, uint8_t value) {
  test::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = 0;
  picture.rows.assign(static_cast<size_t>(width) * height, value);
  const test::Bytes bytes = test::WritePng(picture);
  return std::string(bytes.begin(), bytes.end());
}

// The main window of a small game whose stage is told to render in software.
class StageTest : public test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    CDynamicVariables::GetInstance()->Set("ini.ForceSoftwareRender", true);
    ASSERT_FALSE(Open(160, 120));
  }
};

TEST_F(StageTest, FramesArePresentedThroughTheSoftwareRendererWhenItIsForced) {
  EXPECT_TRUE(Stage().softwareRendering);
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

// The main window of the same game on either renderer.
class StageOnBothRenderers : public test::GameWindowTest,
                             public ::testing::WithParamInterface<test::Renderer> {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    CDynamicVariables::GetInstance()->Set("ini.ForceSoftwareRender", GetParam() == test::Renderer::kSoftware);
    ASSERT_FALSE(Open(160, 120));
    ASSERT_EQ(Stage().softwareRendering, GetParam() == test::Renderer::kSoftware);
  }
};
INSTANTIATE_TEST_SUITE_P(Renderers, StageOnBothRenderers, test::BothRenderers(), test::RendererName);

TEST_P(StageOnBothRenderers, PicturesOfTheGameLoadThroughTheCache) {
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
  loaded->Lock();
  EXPECT_EQ(loaded->GetPixel(CPoint(7, 3)), 0x80402010);
  loaded->Unlock();
  EXPECT_EQ(cache.GetTotal(), 8 * 4 * 4);
  EXPECT_EQ(cache.Load("missing.png"), nullptr);
}

// Each message layer draws with its own renderer over a font file, a pre-rendered font
// and a system font, tried in that order: a name that is a font file is a FreeType
// face even when a pre-rendered file of that name and size exists; a pre-rendered file
// comes before the system; any other name is a system font.
TEST_P(StageOnBothRenderers, EachMessageLayerTriesAFontFileThenAPreRenderedFontThenTheSystem) {
  const std::string noto = test::NotoSansCjkPath();
  if (noto.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  std::filesystem::copy_file(noto, game_.path() / "story.ttc");
  test::RftFont rendered;
  rendered.entries = {{0x41, GreyPng(10, 24, 200)}, {0x82A0, GreyPng(12, 24, 77)}};
  game_.Write("story.ttc_24.rft", test::BuildRft(rendered));
  game_.Write("bitmap_24.rft", test::BuildRft(rendered));

  CStage& stage = Stage();
  stage.AddMessageLayer("talk", 0);
  const std::shared_ptr<CTextLayer> layer = stage.currentMessageLayer;
  ASSERT_NE(layer, nullptr);
  CFontRenderer* renderer = layer->GetFontRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetEncoding(), stage.encoding);
  stage.AddMessageLayer("", 0);
  EXPECT_NE(stage.currentMessageLayer->GetFontRenderer(), renderer);  // one renderer per layer

  ASSERT_FALSE(renderer->SetFont("story.ttc", 0x80, 24, false, false, false, false, false));
  const CFontRenderer::CClippedSurface fromFile = renderer->GetGlyph(0x82A0, 0xFFFFFF, 0, 0);
  ASSERT_FALSE(fromFile.IsEmpty());
  EXPECT_NE(fromFile.GetRect().GetWidth(), 12);  // not the pre-rendered image

  ASSERT_FALSE(renderer->SetFont("bitmap", 0x80, 24, false, false, false, false, false));
  const CFontRenderer::CClippedSurface fromRft = renderer->GetGlyph(0x82A0, 0xFFFFFF, 0, 0);
  ASSERT_FALSE(fromRft.IsEmpty());
  EXPECT_EQ(fromRft.GetRect().GetWidth(), 12);
  EXPECT_EQ(test::CellPixels(fromRft), std::vector<uint32_t>(12 * 24, 0x4DFFFFFFu));

  // "ＭＳ ゴシック" in Shift_JIS: no file of that name, so the system's Japanese face.
  ASSERT_FALSE(renderer->SetFont("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", 0x80, 24, false,
                                 false, false, false, false));
  const CFontRenderer::CClippedSurface fromSystem = renderer->GetGlyph(0x82A0, 0xFFFFFF, 0, 0);
  ASSERT_FALSE(fromSystem.IsEmpty());
  uint32_t ink = 0;
  for (uint32_t pixel : test::CellPixels(fromSystem)) ink += pixel >> 24;
  EXPECT_GT(ink, 255u * 20);
}

}  // namespace
}  // namespace velmora
