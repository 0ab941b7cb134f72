/*
 * Checks the base display object's rules through a probe that records each call to its update and
 * draw hooks. A setter raises a stored dirty bit only when its value really changes: position and
 * anchor raise the matrix bit, rotation also raises the image bit, clip raises the image bit, and
 * a switch to colour-key blending raises its own bit. Draw and Update compose the parent's matrix
 * with the object's own transform about its anchor, multiply the alphas on a byte scale and pass
 * the result to the hooks. Scales are 16.16 fixed point, so 0x10000 is 1.0.
 */
#include "classes/layer/cdisplayobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

// Records what reaches the hooks.
class Probe : public CDisplayObject {
 public:
  struct Call {
    bool draw;
    float alpha;
    int32_t dirty;
    CMatrix2D world;
  };

  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  // Exposes the stored bits, as opposed to the bits handed to a hook, which can also include
  // changes in the parent.
  int32_t Stored() const { return GetStoredDirty(); }

  int32_t width = 0;
  int32_t height = 0;
  std::vector<Call> calls;

 protected:
  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override {
    calls.push_back({false, alpha, dirty, world});
  }
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override {
    calls.push_back({true, alpha, dirty, world});
  }
};

void ExpectPoint(const CMatrix2D& m, float x, float y, float wantX, float wantY) {
  float outX = 0.0f;
  float outY = 0.0f;
  m.Transform(x, y, outX, outY);
  EXPECT_NEAR(outX, wantX, 1e-3) << "(" << x << ", " << y << ")";
  EXPECT_NEAR(outY, wantY, 1e-3) << "(" << x << ", " << y << ")";
}

TEST(CDisplayObjectTest, SettersKeepTheirRulesAndRaiseOnlyTheirDirtyBits) {
  Probe object;
  object.Draw(CMatrix2D(), 255);
  object.Update(CMatrix2D(), 255);
  // One Draw and one Update clear every stored bit, so later checks see only the bits the next
  // setters raise.
  ASSERT_EQ(object.Stored(), 0);

  object.SetRotate(720);  // 0 again: unchanged, no bit
  EXPECT_EQ(object.Stored(), 0);
  // Rotation is reduced modulo 360 and keeps its sign: -400 becomes -40, not 320.
  const std::pair<int32_t, int32_t> rotations[] = {{370, 10}, {-30, -30}, {-400, -40}, {359, 359}};
  for (const auto& [given, stored] : rotations) {
    object.SetRotate(given);
    EXPECT_EQ(object.GetRotate(), stored) << given;
  }
  EXPECT_EQ(object.Stored(), IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_IMAGE);

  Probe moved;
  moved.Draw(CMatrix2D(), 255);
  moved.SetX(0);  // the same value
  EXPECT_EQ(moved.Stored(), 0);
  moved.SetX(5);
  moved.SetAnchorY(3);
  EXPECT_EQ(moved.Stored(), IDisplayObject::DIRTY_MATRIX);
  moved.SetAlpha(10);
  moved.SetVisible(false);
  // Alpha and visibility leave the stored bits alone.
  EXPECT_EQ(moved.Stored(), IDisplayObject::DIRTY_MATRIX);

  Probe clipped;
  clipped.Draw(CMatrix2D(), 255);
  clipped.SetClip(CRect());  // the stored "no clip"
  EXPECT_EQ(clipped.Stored(), 0);
  clipped.SetClip(CRect(10, 20, 100, 50, true));
  EXPECT_EQ(clipped.Stored(), IDisplayObject::DIRTY_IMAGE);
  // The boolean CRect form takes a width and height, and its right edge is inclusive: 10 + 100 - 1
  // = 109.
  EXPECT_EQ(clipped.GetClip().GetRight(), 109);
  EXPECT_EQ(clipped.GetClip().GetHeight(), 50);

  Probe keyed;
  keyed.Draw(CMatrix2D(), 255);
  keyed.SetBlendMode(IDisplayObject::BLEND_ADD);
  // A change between ordinary blend modes raises no bit; only a change to colour key does.
  EXPECT_EQ(keyed.Stored(), 0);
  keyed.SetBlendMode(IDisplayObject::BLEND_COLOR_KEY);
  EXPECT_EQ(keyed.Stored(), IDisplayObject::DIRTY_COLOR_KEY);
}

TEST(CDisplayObjectTest, AlphaIsKeptWithinAByte) {
  CDisplayObject object;
  const std::pair<int32_t, int32_t> alphas[] = {{300, 255}, {256, 255}, {-5, 0}, {128, 128}};
  for (const auto& [given, stored] : alphas) {
    object.SetAlpha(given);
    EXPECT_EQ(object.GetAlpha(), stored) << given;
  }
}

// A scale of 0 or below on either axis calls neither hook. An alpha of 0 still calls OnUpdate but
// not OnDraw, and an invisible object calls neither.
TEST(CDisplayObjectTest, ScaleZeroOrBelowCutsOffTheObjectWhileAlphaZeroStillUpdates) {
  Probe object;
  object.SetXScale(0);
  object.Update(CMatrix2D(), 255);
  object.Draw(CMatrix2D(), 255);
  object.SetXScale(0x10000);
  object.SetYScale(-1);
  object.Draw(CMatrix2D(), 255);
  EXPECT_TRUE(object.calls.empty());
  EXPECT_EQ(object.GetDirty(), 0);

  object.SetYScale(0x10000);
  object.SetAlpha(0);
  object.Draw(CMatrix2D(), 255);
  EXPECT_TRUE(object.calls.empty());
  object.Update(CMatrix2D(), 255);
  ASSERT_EQ(object.calls.size(), 1u);
  EXPECT_FALSE(object.calls[0].draw);
  EXPECT_EQ(object.GetDirty(), 0);

  object.SetAlpha(1);
  object.SetVisible(false);
  object.Update(CMatrix2D(), 255);
  EXPECT_EQ(object.calls.size(), 1u);  // invisible: no events either
}

TEST(CDisplayObjectTest, CombinedAlphaIsTheProductOnTheByteScale) {
  Probe object;
  object.SetAlpha(128);
  object.Draw(CMatrix2D(), 128.0f);
  ASSERT_EQ(object.calls.size(), 1u);
  // The combined alpha is 128 * 128 / 255 = 64.25098.
  EXPECT_FLOAT_EQ(object.calls[0].alpha, 64.25098f);
}

TEST(CDisplayObjectTest, AParentMoveRaisesTheMatrixBitAndAParentScaleTheImageBitWithoutStoringThem) {
  Probe object;
  object.Draw(CMatrix2D(), 255);
  // The first draw always reports both bits; an unchanged second draw reports none.
  EXPECT_EQ(object.calls.back().dirty, IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_IMAGE);
  object.Draw(CMatrix2D(), 255);
  EXPECT_EQ(object.calls.back().dirty, 0);

  CMatrix2D moved;
  moved.Translate(7, 0);
  object.Draw(moved, 255);
  EXPECT_EQ(object.calls.back().dirty, IDisplayObject::DIRTY_MATRIX);
  ExpectPoint(object.calls.back().world, 0, 0, 7, 0);

  CMatrix2D scaled(moved);
  scaled.Scale(2, 2);
  object.Draw(scaled, 255);
  // Parent bits reach the hook but are not stored: a parent move raises the matrix bit, and a
  // parent scale raises both bits.
  EXPECT_EQ(object.calls.back().dirty, IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_IMAGE);
  EXPECT_EQ(object.Stored(), 0);
}

TEST(CDisplayObjectTest, TransformsPivotOnTheAnchor) {
  Probe turned;
  turned.SetAnchorX(50);
  turned.SetAnchorY(50);
  turned.SetRotate(90);
  turned.Draw(CMatrix2D(), 255);
  // A 90-degree turn about (50, 50) takes (0, 0), which is (-50, -50) from the anchor, to (100,
  // 0), and leaves the anchor where it is.
  ExpectPoint(turned.calls.back().world, 0, 0, 100, 0);
  ExpectPoint(turned.calls.back().world, 50, 50, 50, 50);

  // At (10, 20), anchor (4, 2), 2.0 x 0.5, mirrored left-right: the anchor stays put
  // at (14, 22) and the rest mirrors and scales about it.
  Probe object;
  object.SetX(10);
  object.SetY(20);
  object.SetAnchorX(4);
  object.SetAnchorY(2);
  object.SetXScale(0x20000);
  object.SetYScale(0x8000);
  object.SetReverseX(true);
  CMatrix2D screen;
  screen.Translate(100, 0);
  object.Draw(screen, 255);
  const CMatrix2D& world = object.calls.back().world;
  ExpectPoint(world, 4, 2, 114, 22);
  // (0, 0) is (-4, -2) from the anchor; scaling gives (-8, -1), the mirror gives (8, -1), and
  // adding the anchor's place (114, 22) gives (122, 21).
  ExpectPoint(world, 0, 0, 122, 21);
  ExpectPoint(world, 6, 6, 110, 24);

  Probe flipped;
  flipped.SetReverseY(true);
  flipped.SetAnchorY(10);
  flipped.Draw(CMatrix2D(), 255);
  // Mirrored about y 10, the point at y 0 lands at y 20.
  ExpectPoint(flipped.calls.back().world, 3, 0, 3, 20);
}

TEST(CDisplayObjectTest, PolygonsFollowTheFullExtentAndNeedOne) {
  Probe object;
  IDisplayObject::PolygonList list;
  object.width = 0;
  object.height = 10;
  object.GetPolygons(CMatrix2D(), list, false);
  // A zero width yields no polygon even with a height of 10.
  EXPECT_TRUE(list.empty());

  object.width = 20;
  object.SetX(5);
  object.GetPolygons(CMatrix2D(), list, false);
  // Passing true leaves out the object's own move, which is why its second polygon starts at x 0
  // and reaches 20 instead of 25.
  object.GetPolygons(CMatrix2D(), list, true);
  ASSERT_EQ(list.size(), 2u);
  const auto& ring = list[0].outer();
  // The ring is closed: the fifth point repeats the first.
  ASSERT_EQ(ring.size(), 5u);
  const float expected[5][2] = {{5, 0}, {25, 0}, {25, 10}, {5, 10}, {5, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(ring[i].x(), expected[i][0]);
    EXPECT_FLOAT_EQ(ring[i].y(), expected[i][1]);
  }
  EXPECT_FLOAT_EQ(list[1].outer()[1].x(), 20);  // without its own move

  IDisplayObject::Polygon polygon;
  CMatrix2D doubled;
  doubled.Scale(2, 2);
  TransformRectToPolygon(polygon, CRect(1, 2, 3, 4, true), doubled);
  ASSERT_EQ(polygon.outer().size(), 5u);
  // Corner 2 is the rect's inclusive bottom-right, (1 + 3 - 1, 2 + 4 - 1) = (3, 5), doubled to (6,
  // 10).
  EXPECT_FLOAT_EQ(polygon.outer()[2].x(), 6);
  EXPECT_FLOAT_EQ(polygon.outer()[2].y(), 10);
}

TEST(CDisplayObjectTest, CloneCopiesEveryPropertyOnlyWhenAsked) {
  CDisplayObject object;
  object.SetX(3);
  object.SetAlpha(9);
  object.SetRotate(45);
  object.SetReverseY(true);
  object.SetClip(CRect(1, 1, 4, 4, true));
  object.SetBlendMode(IDisplayObject::BLEND_SCREEN);
  object.Draw(CMatrix2D(), 255);
  std::shared_ptr<IDisplayObject> copy = object.Clone(true);
  EXPECT_EQ(copy->GetX(), 3);
  EXPECT_EQ(copy->GetAlpha(), 9);
  EXPECT_EQ(copy->GetRotate(), 45);
  EXPECT_TRUE(copy->GetReverseY());
  EXPECT_EQ(copy->GetClip().GetRight(), 4);
  EXPECT_EQ(copy->GetBlendMode(), IDisplayObject::BLEND_SCREEN);
  EXPECT_EQ(copy->GetDirty(), object.GetDirty());
  std::shared_ptr<IDisplayObject> fresh = object.Clone(false);
  EXPECT_EQ(fresh->GetX(), 0);
  // A clone made without properties starts like a new object, with x 0 and both dirty bits raised.
  EXPECT_EQ(fresh->GetDirty(), IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_IMAGE);
}

}  // namespace
}  // namespace velmora
