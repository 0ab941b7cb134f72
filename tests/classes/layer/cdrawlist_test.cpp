/*
 * Checks that draw lists record layer draws instead of painting them, replay them in order onto
 * the renderer's target, and tell whether a new frame would paint differently from the one shown.
 * While a CRecording is alive, each layer's Draw goes into the list. The target is an 8 x 4
 * surface whose row 0 is read back pixel by pixel, and the two layers overlap in columns 2 and 3.
 */
#include "classes/layer/cdrawlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"

namespace velmora {
namespace {

std::shared_ptr<CSurface> Plain(int32_t width, int32_t height, uint32_t colour) {
  auto surface = std::make_shared<CSurface>();
  // Init reports failure with true, so false here means the surface was made.
  EXPECT_FALSE(surface->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
  surface->Fill(colour);
  return surface;
}

// Two software layers over a target of 8 x 4: red at (0, 0), blue at (2, 0), both 4 x 4.
class CDrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = Plain(8, 4, 0xFF000000u);
    renderer_->SetRenderTarget(target_.get());
    red_ = MakeLayer(Plain(4, 4, 0xFFFF0000u), 0);
    blue_ = MakeLayer(Plain(4, 4, 0xFF0000FFu), 2);
  }
  std::shared_ptr<CLayer> MakeLayer(std::shared_ptr<ISurface> picture, int32_t x) {
    auto layer = std::make_shared<CLayer>(renderer_);
    layer->SetSurface(std::move(picture));
    layer->SetX(x);
    return layer;
  }
  // Records a frame of the two layers in order into `list`.
  void Record(CDrawList& list, bool cleared = false) {
    // The recording lasts until the end of this function, so both draws land in the list;
    // `cleared` marks the frame as one drawn on a cleared screen.
    CDrawList::CRecording recording(list, cleared);
    red_->Draw(CMatrix2D(), 255.0f);
    blue_->Draw(CMatrix2D(), 255.0f);
  }
  uint32_t At(int32_t x) { return static_cast<uint32_t>(target_->GetPixel(CPoint(x, 0))); }

  std::shared_ptr<CNullRenderer> renderer_ = std::make_shared<CNullRenderer>();
  std::shared_ptr<CSurface> target_;
  std::shared_ptr<CLayer> red_, blue_;
};

TEST_F(CDrawListTest, RecordedLayersDrawNothingUntilTheListIsReplayedInOrder) {
  CDrawList list;
  Record(list);
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(At(1), 0xFF000000u);
  EXPECT_EQ(At(3), 0xFF000000u);
  list.Replay();
  EXPECT_EQ(At(1), 0xFFFF0000u);
  // Column 3 is covered by both layers, and blue was recorded last, so blue wins.
  EXPECT_EQ(At(3), 0xFF0000FFu);  // blue over red
  EXPECT_EQ(At(7), 0xFF000000u);
  // Once the recording ended, layers draw at once again.
  red_->Draw(CMatrix2D(), 255.0f);
  // With no recording alive, red paints straight onto the target and covers blue again.
  EXPECT_EQ(At(3), 0xFFFF0000u);
}

TEST_F(CDrawListTest, AFrameDiffersFromTheOneShownWhenAnythingThatDecidesItsPixelsChanged) {
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool differs;
  };
  auto other = Plain(4, 4, 0xFF00FF00u);
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"the same value set again", [&] { red_->SetX(0); }, false},
      {"a move", [&] { red_->SetX(1); }, true},
      {"the opacity", [&] { blue_->SetAlpha(128); }, true},
      {"the picture", [&] { red_->SetSurface(other); }, true},
      {"the same picture given again", [&] { red_->SetSurface(red_->GetSurface()); }, true},
      {"the clip", [&] { red_->SetClip(CRect(0, 0, 2, 2, true)); }, true},
      {"a scale", [&] { blue_->SetXScale(0x8000); }, true},
      {"the blend mode", [&] { blue_->SetBlendMode(IDisplayObject::BLEND_ADD); }, true},
      {"the colour key", [&] { blue_->SetColorKey(0x123456); }, true},
      {"hidden", [&] { blue_->SetVisible(false); }, true},
      {"the order", [&] { std::swap(red_, blue_); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Running SetUp again gives each case fresh layers, so earlier changes cannot carry over.
    SetUp();
    CDrawList shown, next;
    Record(shown);
    // The second recording is the baseline, because both layers have drawn once and any first-draw
    // changes are spent.
    Record(next);  // a frame later: the layers have drawn once
    ASSERT_FALSE(next.DiffersFrom(shown));
    c.apply();
    Record(next);
    EXPECT_EQ(next.DiffersFrom(shown), c.differs);
  }
}

TEST_F(CDrawListTest, AClearedScreenOrAForgottenFrameIsADifference) {
  CDrawList shown, next;
  Record(shown);
  Record(next, true);
  // The cleared flag alone makes the frames differ; recording the same layers again without it
  // makes them match.
  EXPECT_TRUE(next.DiffersFrom(shown));
  Record(next);
  EXPECT_FALSE(next.DiffersFrom(shown));
  shown.Forget();
  EXPECT_TRUE(next.DiffersFrom(shown));
  CDrawList never;
  // A list that was never recorded, or was forgotten, differs even from itself, so it always
  // causes a repaint.
  EXPECT_TRUE(never.DiffersFrom(never));
}

}  // namespace
}  // namespace velmora
