// Random layers over random pictures: drawing never reaches outside a surface (the
// test build runs under AddressSanitizer) and the prepared image always fits its
// rectangle on the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"

namespace velmora {
namespace {

// Every byte up to the pitch is randomised, including any padding, so pictures, their alpha bytes
// and masks hold arbitrary values.
std::shared_ptr<CSurface> RandomSurface(std::mt19937& random, ISurface::PIXEL_BITS bits, int32_t width,
                                        int32_t height) {
  auto surface = std::make_shared<CSurface>();
  EXPECT_FALSE(surface->Init(width, height, bits, 0));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = surface->GetRow(y);
    for (int32_t i = 0; i < surface->GetPitch(); ++i) row[i] = static_cast<uint8_t>(random());
  }
  return surface;
}

TEST(CLayerFuzzTest, RandomLayersStayInsideEverySurface) {
  std::mt19937 random(424242);
  auto pick = [&random](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  auto renderer = std::make_shared<CNullRenderer>();
  // Each of the 400 rounds builds a new target and a new picture, then draws four frames of one
  // layer with new settings.
  for (int round = 0; round < 400; ++round) {
    auto target = RandomSurface(random, ISurface::PIXEL_X8R8G8B8, pick(1, 48), pick(1, 40));
    renderer->SetRenderTarget(target.get());
    // One of enum values 0 to 2, which takes in the 8-bit format that the draw tests show draws
    // nothing.
    const auto bits = static_cast<ISurface::PIXEL_BITS>(pick(0, 2));
    auto picture = RandomSurface(random, bits, pick(1, 33), pick(1, 21));
    auto layer = std::make_shared<CLayer>(renderer);
    layer->SetSurface(picture);
    if (pick(0, 2) == 0) {
      layer->SetMask(RandomSurface(random, ISurface::PIXEL_A8, picture->GetWidth(), picture->GetHeight()));
    }
    for (int frame = 0; frame < 4; ++frame) {
      layer->SetX(pick(-60, 60));
      layer->SetY(pick(-60, 60));
      if (pick(0, 1)) layer->SetAnchorX(pick(-20, 40));
      if (pick(0, 1)) layer->SetAnchorY(pick(-20, 40));
      // The x scale may be zero or negative, while the y scale always stays positive.
      if (pick(0, 1)) layer->SetXScale(pick(-0x1000, 0x40000));
      if (pick(0, 1)) layer->SetYScale(pick(1, 0x40000));
      if (pick(0, 1)) layer->SetRotate(pick(-720, 720));
      layer->SetReverseX(pick(0, 3) == 0);
      layer->SetReverseY(pick(0, 3) == 0);
      // The clip may start before the picture, be empty or reach past it.
      if (pick(0, 2) == 0) layer->SetClip(CRect(pick(-5, 40), pick(-5, 30), pick(0, 40), pick(0, 30), true));
      layer->SetBlendMode(pick(0, 5));
      layer->SetColorKey(static_cast<int32_t>(random()));
      // Alpha reaches below 0 and above 255; the check below reads GetAlpha back, so it sees
      // whatever the layer kept.
      layer->SetAlpha(pick(-10, 300));
      CMatrix2D parent;
      // Translations in sevenths and half-pixel steps make the parent move fractional.
      if (pick(0, 1)) parent.Translate(static_cast<float>(pick(-100, 100)) / 7.0f, 0.5f);
      if (pick(0, 3) == 0) parent.Scale(1.5f, 0.75f);
      const int32_t parentAlpha = pick(0, 255);
      layer->Draw(parent, static_cast<float>(parentAlpha));
      // Whenever the layer was drawn onto the target, its prepared image is exactly
      // the rectangle it was drawn into.
      const bool drawn = layer->GetXScale() > 0 && layer->GetAlpha() > 0 && parentAlpha > 0;
      const CRect& rect = layer->GetDrawRect();
      // The draw rectangle overlaps the target if any of its pixels falls within the target's
      // width and height.
      const bool onTarget = rect.GetRight() >= 0 && rect.GetBottom() >= 0 &&
                            rect.GetX() < target->GetWidth() && rect.GetY() < target->GetHeight();
      std::shared_ptr<ISurface> prepared = layer->GetDrawSurface();
      // When the prepared surface is the picture itself, it never has to match the rectangle, so
      // only a separate prepared image is checked.
      if (drawn && onTarget && prepared && prepared != picture) {
        EXPECT_EQ(prepared->GetWidth(), rect.GetWidth()) << round;
        EXPECT_EQ(prepared->GetHeight(), rect.GetHeight()) << round;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
