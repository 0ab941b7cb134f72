// The same scenes drawn by the software layers and by the hardware layers agree.
//
// Tolerance: 2 per channel where the software kernel rounds once (a shift by 8 bits in
// place of a division by 255 loses less than 1 step, and truncation less than 1 more,
// while the GPU blends with exact fractions and rounds to nearest). The kernels that
// fade a picture with its own alpha, and the mask merged into the alpha, shift twice
// and may lose up to 3 steps, so those scenes allow 3. Scaled and rotated scenes are
// compared away from their edges, where the two resamplers cover pixels differently;
// inside, they allow 6: the software resampler's integer weights (each rounded down
// plus one) and its four truncating products move a channel by up to 4 steps from the
// exact interpolation, and its samples sit up to a pixel from the device's, worth up
// to 2 more on a gradient of one step per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "classes/geometry/cmatrix2d.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxlayer.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/layer/clayer.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

constexpr int32_t kSceneWidth = 96;
constexpr int32_t kSceneHeight = 64;
constexpr int32_t kPictureWidth = 40;
constexpr int32_t kPictureHeight = 30;
constexpr uint32_t kKey = 0x00FF00FF;

enum class Content { kRough, kSmooth, kKeyed };
enum class Placement { kOneToOne, kScaled, kRotated };

struct Scene {
  const char* name;
  ISurface::PIXEL_BITS bits;
  int32_t blendMode;
  int32_t alpha;
  bool masked;
  Content content;
  Placement placement;
  int32_t tolerance;
};

// Pixels as the loaders would leave them: blue, green, red, alpha.
uint32_t PicturePixel(Content content, int32_t x, int32_t y) {
  switch (content) {
    case Content::kSmooth:
      // Opaque, and at most one step per pixel: the software resampler places its
      // samples up to a pixel apart from the device's, so a transparent picture would
      // show other pixels of the background and a steep gradient other values.
      return 0xFF000000u | static_cast<uint32_t>(60 + x) << 16 | static_cast<uint32_t>(200 - y) << 8 |
             static_cast<uint32_t>(90 + (x + y) / 2);
    case Content::kKeyed:
      if ((x + y) % 5 == 0) return static_cast<uint32_t>((x * 40) & 0xFF) << 24 | kKey;
      [[fallthrough]];
    case Content::kRough:
    default: {
      // Alpha runs through 0 and 255 on the first two columns.
      uint32_t alpha = x == 0 ? 0 : x == 1 ? 255 : static_cast<uint32_t>((x * 29 + y * 13) & 0xFF);
      return alpha << 24 | static_cast<uint32_t>((x * 53 + y * 7) & 0xFF) << 16 |
             static_cast<uint32_t>((x * 11 + y * 41) & 0xFF) << 8 |
             static_cast<uint32_t>((x * 3 + y * 19) & 0xFF);
    }
  }
}

uint32_t BackgroundPixel(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16 |
         static_cast<uint32_t>((x * 2 + y * 9) & 0xFF) << 8 | static_cast<uint32_t>((x + y * 4) & 0xFF);
}

template <class Pixel>
void Paint(ISurface& surface, Pixel pixel) {
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x) {
      uint32_t value = pixel(x, y);
      if (surface.GetBytesPerPixel() == 1)
        row[x] = static_cast<uint8_t>(value);
      else
        std::memcpy(row + x * 4, &value, 4);
    }
  }
  surface.Unlock();
}

void Place(ILayer& layer, Placement placement) {
  switch (placement) {
    case Placement::kOneToOne:
      layer.SetX(13);
      layer.SetY(9);
      break;
    case Placement::kScaled:
      layer.SetX(8);
      layer.SetY(4);
      layer.SetXScale(0x18000);  // 1.5
      layer.SetYScale(0x14000);  // 1.25
      break;
    case Placement::kRotated:
      layer.SetX(28);
      layer.SetY(17);
      layer.SetAnchorX(kPictureWidth / 2);
      layer.SetAnchorY(kPictureHeight / 2);
      layer.SetRotate(30);
      break;
  }
}

// The layer's matrix, to find the edges of a transformed picture.
CMatrix2D Transform(Placement placement) {
  CMatrix2D matrix;
  if (placement == Placement::kScaled) {
    matrix.Translate(8, 4);
    matrix.Scale(1.5f, 1.25f);
  } else if (placement == Placement::kRotated) {
    matrix.Translate(28 + kPictureWidth / 2, 17 + kPictureHeight / 2);
    matrix.Rotate(30 / 180.0f * 3.1415927f);
    matrix.Translate(-kPictureWidth / 2, -kPictureHeight / 2);
  }
  return matrix;
}

class Direct3DParity : public test::GlWindowTest, public ::testing::WithParamInterface<Scene> {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(kSceneWidth, kSceneHeight), nullptr);
    renderer_ = std::make_shared<CDxRenderer>();
    ASSERT_FALSE(renderer_->Init(window_));
  }

  void TearDown() override {
    renderer_.reset();
    GlWindowTest::TearDown();
  }

  // Builds the scene's background and layer from surfaces and layers of one back-end.
  template <class MakeSurface, class MakeLayer>
  void Build(const Scene& scene, MakeSurface makeSurface, MakeLayer makeLayer,
             std::shared_ptr<ILayer>& background, std::shared_ptr<ILayer>& layer) {
    std::shared_ptr<ISurface> backgroundPicture = makeSurface();
    ASSERT_FALSE(backgroundPicture->Init(kSceneWidth, kSceneHeight, ISurface::PIXEL_X8R8G8B8, 0));
    Paint(*backgroundPicture, BackgroundPixel);
    background = makeLayer();
    background->SetSurface(backgroundPicture);

    std::shared_ptr<ISurface> picture = makeSurface();
    ASSERT_FALSE(picture->Init(kPictureWidth, kPictureHeight, scene.bits, 0));
    Paint(*picture, [&](int32_t x, int32_t y) {
      uint32_t value = PicturePixel(scene.content, x, y);
      // A picture without alpha has a fourth byte that means nothing.
      return scene.bits == ISurface::PIXEL_X8R8G8B8 ? (value & 0xFFFFFF) | 0x5A000000u : value;
    });
    layer = makeLayer();
    layer->SetSurface(picture);
    if (scene.masked) {
      std::shared_ptr<ISurface> mask = makeSurface();
      ASSERT_FALSE(mask->Init(kPictureWidth, kPictureHeight, ISurface::PIXEL_A8, 0));
      Paint(*mask, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x * 9 + y * 5) & 0xFF); });
      layer->SetMask(mask);
      ASSERT_EQ(layer->GetMask(), mask);
    }
    layer->SetBlendMode(scene.blendMode);
    if (scene.blendMode == IDisplayObject::BLEND_COLOR_KEY) layer->SetColorKey(static_cast<int32_t>(kKey));
    layer->SetAlpha(scene.alpha);
    Place(*layer, scene.placement);
  }

  std::shared_ptr<CDxRenderer> renderer_;
};

TEST_P(Direct3DParity, HardwareAndSoftwareLayersAgree) {
  const Scene& scene = GetParam();

  // Software: layers compose into a memory surface through a renderer without a window.
  auto software = std::make_shared<CNullRenderer>();
  CSurface softwarePicture;
  ASSERT_FALSE(softwarePicture.Init(kSceneWidth, kSceneHeight, ISurface::PIXEL_X8R8G8B8, 0));
  softwarePicture.Clear();
  software->SetRenderTarget(&softwarePicture);
  std::shared_ptr<ILayer> softwareBackground, softwareLayer;
  Build(
      scene, [] { return std::make_shared<CSurface>(); }, [&] { return std::make_shared<CLayer>(software); },
      softwareBackground, softwareLayer);
  softwareBackground->Draw(CMatrix2D(), 255.0f);
  softwareLayer->Draw(CMatrix2D(), 255.0f);

  // Hardware: the same through the device, read back by a capture.
  std::shared_ptr<ILayer> hardwareBackground, hardwareLayer;
  Build(
      scene, [&] { return std::make_shared<CDxSurface>(renderer_); },
      [&] { return std::make_shared<CDxLayer>(renderer_); }, hardwareBackground, hardwareLayer);
  renderer_->RenderStart();
  renderer_->Clear();
  hardwareBackground->Draw(CMatrix2D(), 255.0f);
  hardwareLayer->Draw(CMatrix2D(), 255.0f);
  renderer_->RenderEnd();
  CSurface hardwarePicture;
  renderer_->Capture(&hardwarePicture);

  CMatrix2D inverse(Transform(scene.placement), true);
  auto awayFromEdges = [&](int32_t x, int32_t y) {
    if (scene.placement == Placement::kOneToOne) return true;
    float u = 0, v = 0;
    inverse.Transform(x + 0.5f, y + 0.5f, u, v);
    const float margin = 2.0f;
    bool near = u > -margin && u < kPictureWidth + margin && v > -margin && v < kPictureHeight + margin;
    bool inside = u > margin && u < kPictureWidth - margin && v > margin && v < kPictureHeight - margin;
    return !near || inside;
  };
  test::PictureComparison result = test::ComparePictures(std::string("parity-") + scene.name, softwarePicture,
                                                         hardwarePicture, scene.tolerance, awayFromEdges);
  EXPECT_GT(result.comparedPixels, kSceneWidth * kSceneHeight / 2);
  EXPECT_EQ(result.pixelsOverTolerance, 0)
      << "worst difference " << result.worst << "; pictures in " << result.writtenTo;
}

using P = ISurface::PIXEL_BITS;
constexpr P kRgb = ISurface::PIXEL_X8R8G8B8;
constexpr P kArgb = ISurface::PIXEL_A8R8G8B8;
constexpr int32_t kNormal = IDisplayObject::BLEND_NORMAL;
constexpr int32_t kAdd = IDisplayObject::BLEND_ADD;
constexpr int32_t kMultiply = IDisplayObject::BLEND_MULTIPLY;
constexpr int32_t kColorKey = IDisplayObject::BLEND_COLOR_KEY;
constexpr int32_t kScreen = IDisplayObject::BLEND_SCREEN;

INSTANTIATE_TEST_SUITE_P(
    Scenes, Direct3DParity,
    ::testing::Values(
        Scene{"opaque", kRgb, kNormal, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"normal_alpha", kArgb, kNormal, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"normal_fade", kArgb, kNormal, 128, false, Content::kRough, Placement::kOneToOne, 3},
        Scene{"opaque_fade", kRgb, kNormal, 100, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"add", kArgb, kAdd, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"add_opaque", kRgb, kAdd, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"add_fade", kArgb, kAdd, 160, false, Content::kRough, Placement::kOneToOne, 3},
        Scene{"add_opaque_fade", kRgb, kAdd, 90, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"multiply", kArgb, kMultiply, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"multiply_opaque", kRgb, kMultiply, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"multiply_fade", kArgb, kMultiply, 128, false, Content::kRough, Placement::kOneToOne, 3},
        Scene{"multiply_opaque_fade", kRgb, kMultiply, 200, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"screen", kArgb, kScreen, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"screen_opaque", kRgb, kScreen, 255, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"screen_fade", kArgb, kScreen, 128, false, Content::kRough, Placement::kOneToOne, 3},
        Scene{"screen_opaque_fade", kRgb, kScreen, 70, false, Content::kRough, Placement::kOneToOne, 2},
        Scene{"mask", kArgb, kNormal, 255, true, Content::kRough, Placement::kOneToOne, 3},
        Scene{"mask_fade", kArgb, kNormal, 180, true, Content::kRough, Placement::kOneToOne, 3},
        Scene{"color_key", kArgb, kColorKey, 255, false, Content::kKeyed, Placement::kOneToOne, 2},
        Scene{"color_key_fade", kArgb, kColorKey, 128, false, Content::kKeyed, Placement::kOneToOne, 2},
        Scene{"scaled", kArgb, kNormal, 255, false, Content::kSmooth, Placement::kScaled, 6},
        Scene{"rotated", kArgb, kNormal, 255, false, Content::kSmooth, Placement::kRotated, 6}),
    [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
