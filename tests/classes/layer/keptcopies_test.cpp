// The copies that the software drawing of image layers keeps, reckoned before a change:
// never below what drawing really makes, and close to it where one rotation turns the
// picture.
#include "classes/layer/keptcopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/tween/easing.h"
#include "classes/tween/ttween.h"
#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace kept_copies_test {

constexpr int32_t kTargetWidth = 64;
constexpr int32_t kTargetHeight = 48;

std::shared_ptr<CSurface> Picture(int32_t width, int32_t height, ISurface::PIXEL_BITS bits) {
  auto surface = std::make_shared<CSurface>();
  EXPECT_FALSE(surface->Init(width, height, bits, 0));
  return surface;
}

// A transform of a display object, as the layer tags set it.
struct Transform {
  int32_t xscale = 100;
  int32_t yscale = 100;
  int32_t rotate = 0;
  bool reverseX = false;

  void ApplyTo(IDisplayObject& object) const {
    object.SetXScale(static_cast<int32_t>(xscale * 65536LL / 100));
    object.SetYScale(static_cast<int32_t>(yscale * 65536LL / 100));
    object.SetRotate(rotate);
    object.SetReverseX(reverseX);
  }
};

class KeptCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = Picture(kTargetWidth, kTargetHeight, ISurface::PIXEL_X8R8G8B8);
    renderer_->SetRenderTarget(target_.get());
  }

  // An image layer's node at `path`, its anchor at the middle of its picture, placed so
  // that the anchor lands in the middle of the target.
  std::shared_ptr<CVelmoraLayer> Put(const std::string& path, std::shared_ptr<CLayer> layer) {
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);
    layer->SetX(kTargetWidth / 2 - layer->GetWidth() / 2);
    layer->SetY(kTargetHeight / 2 - layer->GetHeight() / 2);
    auto node = std::make_shared<CVelmoraLayer>(nullptr, std::shared_ptr<ILayer>(layer));
    root_->Insert(path, node);
    root_->Flip();
    return node;
  }
  std::shared_ptr<CLayer> Layer(int32_t width, int32_t height,
                                ISurface::PIXEL_BITS bits = ISurface::PIXEL_A8R8G8B8) {
    auto layer = std::make_shared<CLayer>(renderer_);
    layer->SetSurface(Picture(width, height, bits));
    return layer;
  }
  // The bytes of the copy `layer` holds after the tree was drawn with `screen`.
  int64_t Drawn(const CLayer& layer, const CMatrix2D& screen = CMatrix2D()) {
    root_->Draw(screen, 255.0f);
    const std::shared_ptr<ISurface> copy = layer.GetDrawSurface();
    return copy && copy != layer.GetSurface() ? copy->GetSize() : 0;
  }
  CKeptCopies Reckoner(const CMatrix2D& screen = CMatrix2D()) const {
    CopyTarget target;
    target.matrix = screen;
    target.width = kTargetWidth;
    target.height = kTargetHeight;
    CopyTarget next;
    next.width = kTargetWidth;
    next.height = kTargetHeight;
    return CKeptCopies(target, next);
  }
  // What the reckoning found for the holder, on the front pages of the whole tree.
  int64_t Reckoned(const std::shared_ptr<const void>& holder, const CMatrix2D& screen = CMatrix2D()) {
    CKeptCopies copies = Reckoner(screen);
    copies.AddSubtree(*root_, "", root_, true);
    return BytesOf(copies, holder);
  }
  static int64_t BytesOf(const CKeptCopies& copies, const std::shared_ptr<const void>& holder) {
    for (const KeptCopy& copy : copies.Copies())
      if (!copy.holder.owner_before(holder) && !holder.owner_before(copy.holder)) return copy.bytes;
    return 0;
  }

  std::shared_ptr<CNullRenderer> renderer_ = std::make_shared<CNullRenderer>();
  std::shared_ptr<CSurface> target_;
  std::shared_ptr<CVelmoraLayer> root_ = std::make_shared<CVelmoraLayer>(nullptr);
};

// Each case draws one layer under a group, and compares the copy drawing made with the
// one reckoned: never less, and where no two rotations stack, at most a pixel more on
// each side.
TEST_F(KeptCopiesTest, TheReckonedCopyHoldsWhatDrawingMakes) {
  struct Case {
    const char* what;
    int32_t width, height;
    Transform layer;
    Transform group;
    float fit;
    bool masked;
    bool clipped;
    bool tight;
  };
  const Case cases[] = {
      {"plain", 10, 6, {}, {}, 1.0f, false, false, true},
      {"doubled", 10, 6, {200, 200}, {}, 1.0f, false, false, true},
      {"a hundredfold, cut to the target", 16, 16, {10000, 10000}, {}, 1.0f, false, false, true},
      {"stretched one way", 16, 2, {300, 50}, {}, 1.0f, false, false, true},
      {"turned", 12, 5, {100, 100, 30}, {}, 1.0f, false, false, true},
      {"turned a quarter", 12, 5, {100, 100, 90}, {}, 1.0f, false, false, true},
      {"turned back", 12, 5, {150, 100, -135}, {}, 1.0f, false, false, true},
      {"mirrored", 12, 5, {100, 100, 0, true}, {}, 1.0f, false, false, true},
      {"masked", 12, 5, {}, {}, 1.0f, true, false, true},
      {"clipped", 12, 5, {}, {}, 1.0f, false, true, true},
      {"in a scaled group", 12, 5, {100, 100, 45}, {300, 200}, 1.0f, false, false, true},
      {"in a turned group", 12, 5, {200, 50, 20}, {100, 100, 60}, 1.0f, false, false, false},
      {"on a fitted screen", 12, 5, {}, {}, 1.5f, false, false, true},
      {"hidden by a scale of nothing", 12, 5, {0, 100}, {}, 1.0f, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = std::make_shared<CVelmoraLayer>(nullptr);
    std::shared_ptr<CLayer> layer = Layer(c.width, c.height);
    if (c.masked) layer->SetMask(Picture(c.width, c.height, ISurface::PIXEL_A8));
    if (c.clipped) layer->SetClip(CRect(2, 1, 5, 3, true));
    auto node = Put("group.layer", layer);
    c.layer.ApplyTo(*layer);
    // The group turns and scales about the middle of the target, where the layer is.
    auto group = root_->FindLayer("group");
    group->SetAnchorX(kTargetWidth / 2);
    group->SetAnchorY(kTargetHeight / 2);
    c.group.ApplyTo(*group);
    CMatrix2D screen;
    screen.Scale(c.fit, c.fit);
    const int64_t drawn = Drawn(*layer, screen);
    const int64_t reckoned = Reckoned(node, screen);
    const bool copied =
        std::string(c.what) != "plain" && std::string(c.what) != "hidden by a scale of nothing";
    EXPECT_EQ(drawn != 0, copied);
    EXPECT_GE(reckoned, drawn);
    if (c.tight && drawn != 0) {
      const std::shared_ptr<ISurface> copy = layer->GetDrawSurface();
      EXPECT_LE(reckoned, (copy->GetWidth() + 1) * (copy->GetHeight() + 1) * 4);
    }
    if (drawn == 0) {
      EXPECT_EQ(reckoned, 0);
    }
  }
}

// A clip of negative size spans backwards: drawing makes a copy of its extent.
TEST_F(KeptCopiesTest, AClipOfNegativeSizeIsReckonedByItsExtent) {
  std::shared_ptr<CLayer> layer = Layer(12, 5);
  auto node = Put("layer", layer);
  layer->SetClip(CRect(8, 1, -12, 3, true));
  layer->SetXScale(2 * 65536);
  EXPECT_GE(Reckoned(node), Drawn(*layer));
}

// A hardware layer draws its picture itself, whatever the transform.
TEST_F(KeptCopiesTest, ALayerThatDrawsItselfKeepsNone) {
  auto layer = std::make_shared<CLayer>(nullptr);
  layer->SetSurface(Picture(16, 16, ISurface::PIXEL_A8R8G8B8));
  auto node = Put("layer", layer);
  layer->SetXScale(100 * 65536);
  EXPECT_EQ(Reckoned(node), 0);
}

// Over a tween's whole course: a turn of every angle, and a scale along a curve that
// overshoots its end.
TEST_F(KeptCopiesTest, ATweensCourseIsReckonedAtItsLargest) {
  std::shared_ptr<CLayer> layer = Layer(10, 8);
  auto node = Put("layer", layer);
  TransformReach turning;
  turning.angle = TweenedRange(0, 0, 360);
  node->WidenReach(turning);
  int64_t largest = 0;
  for (int32_t angle = 0; angle < 360; ++angle) {
    layer->SetRotate(angle);
    largest = std::max(largest, Drawn(*layer));
  }
  layer->SetRotate(0);
  const int64_t reckoned = Reckoned(node);
  EXPECT_GE(reckoned, largest);
  EXPECT_LE(reckoned, largest * 12 / 10);

  root_ = std::make_shared<CVelmoraLayer>(nullptr);
  layer = Layer(14, 3);
  node = Put("layer", layer);
  const int32_t ease = EaseIdByName("easeout_back");
  TransformReach growing;
  growing.yScale = TweenedRange(ease, 65536, 4 * 65536);
  EXPECT_GT(growing.yScale.high, 4 * 65536);
  node->WidenReach(growing);
  largest = 0;
  for (int32_t t = 0; t <= 100; ++t) {
    layer->SetYScale(static_cast<int32_t>(Ease(ease, t, 65536, 3 * 65536, 100)));
    largest = std::max(largest, Drawn(*layer));
  }
  layer->SetYScale(65536);
  EXPECT_GE(Reckoned(node), largest);
}

// What a tween reaches counts from the tag on, while the tween waits in a queue and
// while it runs, and no more once it ended.
TEST_F(KeptCopiesTest, AReachLastsAsLongAsItsTweens) {
  auto node = Put("layer", Layer(4, 4));
  EXPECT_EQ(node->GetReach(), nullptr);
  TransformReach turning;
  turning.angle = TweenedRange(0, 0, 90);
  node->WidenReach(turning);
  ASSERT_NE(node->GetReach(), nullptr);
  const int32_t tween = RegisterTween(new TTween<int>([](int) {}, 0, 90, 1000, 0));
  node->AddTweenId(tween);
  ASSERT_NE(node->GetReach(), nullptr);
  EXPECT_GE(node->GetReach()->angle.high, 90.0);
  EXPECT_LT(node->GetReach()->angle.high, 91.0);
  FinishTween(tween);
  UpdateTweens(0);
  EXPECT_EQ(node->GetReach(), nullptr);
  // A new tween starts from what the node holds now.
  TransformReach growing;
  growing.xScale = TweenedRange(0, 65536, 2 * 65536);
  node->WidenReach(growing);
  EXPECT_FALSE(node->GetReach()->angle.set);
  ClearTweens();
}

// A group's tween widens the copies of every layer below it.
TEST_F(KeptCopiesTest, AParentsTweenWidensTheLayersBelowIt) {
  std::shared_ptr<CLayer> layer = Layer(6, 6);
  auto node = Put("group.layer", layer);
  layer->SetRotate(10);
  const int64_t alone = Reckoned(node);
  TransformReach zoom;
  zoom.xScale = TweenedRange(0, 65536, 5 * 65536);
  root_->FindLayer("group")->WidenReach(zoom);
  EXPECT_GT(Reckoned(node), 4 * alone);
}

// A change not made yet, a node not yet in the tree, an animation's frames.
TEST_F(KeptCopiesTest, WhatIsAboutToBeMadeIsReckonedUnderItsParents) {
  std::shared_ptr<CLayer> layer = Layer(4, 4);
  auto node = Put("group.layer", layer);
  auto group = root_->FindLayer("group");
  group->SetAnchorX(kTargetWidth / 2);
  group->SetAnchorY(kTargetHeight / 2);
  group->SetXScale(3 * 65536);
  group->SetYScale(3 * 65536);

  // The layer as lyprop would scale it further.
  auto supposed = std::make_shared<CDisplayObject>();
  supposed->SetXScale(2 * 65536);
  supposed->SetYScale(2 * 65536);
  CKeptCopies changed = Reckoner();
  changed.SupposeTransform(layer.get(), supposed);
  changed.AddSubtree(*root_, "group.layer", node, false);
  // 4 pixels scaled sixfold: centres 18 apart, 19 pixels, or one more where the span is
  // whole.
  EXPECT_GE(BytesOf(changed, node), 19 * 19 * 4);
  EXPECT_LE(BytesOf(changed, node), 20 * 20 * 4);

  // A new node under the group, and one under groups that are not there yet.
  auto fresh = std::make_shared<CVelmoraLayer>(nullptr, std::shared_ptr<ILayer>(Layer(4, 4)));
  CKeptCopies made = Reckoner();
  made.AddNewNode(*root_, "group.fresh", fresh);
  EXPECT_GE(BytesOf(made, fresh), 10 * 10 * 4);
  EXPECT_LE(BytesOf(made, fresh), 11 * 11 * 4);
  CKeptCopies plain = Reckoner();
  plain.AddNewNode(*root_, "other.deeper.fresh", fresh);
  EXPECT_EQ(BytesOf(plain, fresh), 0);

  // Frames, each with a copy of its own.
  auto animation = std::make_shared<CAnimationLayer>();
  std::shared_ptr<CLayer> first = Layer(4, 4);
  std::shared_ptr<CLayer> second = Layer(4, 4);
  first->SetXScale(2 * 65536);
  second->SetRotate(45);
  animation->Start(first);
  animation->AddFrame(second, 100);
  auto animated = std::make_shared<CVelmoraLayer>(nullptr, std::shared_ptr<IDisplayObject>(animation));
  root_->Insert("group.animated", animated);
  CKeptCopies frames = Reckoner();
  frames.AddSubtree(*root_, "group", root_->FindLayer("group"), false);
  EXPECT_GT(BytesOf(frames, first), 0);
  EXPECT_GT(BytesOf(frames, second), 0);
  CKeptCopies joining = Reckoner();
  std::shared_ptr<CLayer> third = Layer(4, 4);
  third->SetYScale(10 * 65536);
  joining.AddFrame(*root_, "group.animated", animated, *animation, third);
  EXPECT_LE(BytesOf(joining, third), 11 * kTargetHeight * 4);
  EXPECT_GE(BytesOf(joining, third), 10 * kTargetHeight * 4);
}

}  // namespace kept_copies_test
}  // namespace velmora
