// A software layer may draw a picture that lives in a texture of the hardware back-end
// (the layer-editing blend does, on the hardware renderer): scaled, rotated, clipped
// or masked, it gives the very bytes it gives from the same picture in memory, though
// the texture's rows are reachable only while it is locked and lie a wider pitch apart.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/layer/clayer.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

constexpr int32_t kWidth = 11, kHeight = 7;
constexpr int32_t kTargetWidth = 40, kTargetHeight = 30;

// A gradient in every channel, so that a sample taken from the wrong row or column
// shows.
uint32_t PicturePixel(int32_t x, int32_t y) {
  return 0xC0000000u | static_cast<uint32_t>(20 + x * 21) << 16 | static_cast<uint32_t>(10 + y * 33) << 8 |
         static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
}

void Paint(ISurface& surface, bool mask) {
  surface.Lock();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x) {
      if (mask) {
        row[x] = static_cast<uint8_t>(x * 23 + y * 5);
      } else {
        const uint32_t value = PicturePixel(x, y);
        std::memcpy(row + x * 4, &value, 4);
      }
    }
  }
  surface.Unlock();
}

enum class Look { kScaled, kRotated, kClipped, kMasked };

// Draws the picture as `look` asks into a fresh target and answers the target.
std::shared_ptr<CSurface> DrawInto(ISurface* picture, ISurface* mask, Look look) {
  auto target = std::make_shared<CSurface>();
  target->Init(kTargetWidth, kTargetHeight, ISurface::PIXEL_X8R8G8B8, 0);
  target->Fill(0xFF204060);
  auto renderer = std::make_shared<CNullRenderer>();
  renderer->SetRenderTarget(target.get());
  CLayer layer(renderer);
  layer.SetSurface(std::shared_ptr<ISurface>(picture, [](ISurface*) {}));
  layer.SetX(3);
  layer.SetY(2);
  switch (look) {
    case Look::kScaled:
      layer.SetXScale(0x20000);
      layer.SetYScale(0x20000);
      break;
    case Look::kRotated:
      layer.SetAnchorX(kWidth / 2);
      layer.SetAnchorY(kHeight / 2);
      layer.SetRotate(30);
      break;
    case Look::kClipped:
      layer.SetClip(CRect(2, 1, 6, 4, true));
      break;
    case Look::kMasked:
      layer.SetMask(std::shared_ptr<ISurface>(mask, [](ISurface*) {}));
      break;
  }
  layer.Draw(CMatrix2D(), 255.0f);
  return target;
}

class Direct3DTextureSource : public test::PaddedHardwareRendererTest {};

TEST_F(Direct3DTextureSource, ScaledRotatedClippedAndMaskedDrawsReadTheTextureRows) {
  CSurface picture, mask;
  ASSERT_FALSE(picture.Init(kWidth, kHeight, ISurface::PIXEL_A8R8G8B8, 0));
  ASSERT_FALSE(mask.Init(kWidth, kHeight, ISurface::PIXEL_A8, 0));
  CDxSurface texture(renderer_), maskTexture(renderer_);
  ASSERT_FALSE(texture.Init(kWidth, kHeight, ISurface::PIXEL_A8R8G8B8, 0));
  ASSERT_FALSE(maskTexture.Init(kWidth, kHeight, ISurface::PIXEL_A8, 0));
  for (ISurface* surface : {static_cast<ISurface*>(&picture), static_cast<ISurface*>(&texture)})
    Paint(*surface, false);
  for (ISurface* surface : {static_cast<ISurface*>(&mask), static_cast<ISurface*>(&maskTexture)})
    Paint(*surface, true);

  for (Look look : {Look::kScaled, Look::kRotated, Look::kClipped, Look::kMasked}) {
    SCOPED_TRACE(static_cast<int>(look));
    std::shared_ptr<CSurface> expected = DrawInto(&picture, &mask, look);
    std::shared_ptr<CSurface> actual = DrawInto(&texture, &maskTexture, look);
    int32_t differing = 0;
    for (int32_t y = 0; y < kTargetHeight; ++y)
      differing += std::memcmp(expected->GetRow(y), actual->GetRow(y), kTargetWidth * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows differ";
    // The picture was drawn at all.
    EXPECT_NE(expected->GetPixel(CPoint(5, 4)), static_cast<int32_t>(0xFF204060));
  }
}

}  // namespace
}  // namespace velmora
