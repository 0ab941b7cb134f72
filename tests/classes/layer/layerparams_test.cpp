/*
 * Checks how ApplyLayerParams turns a map of script text values into the properties of a
 * CDisplayObject, and how PercentTo16_16 turns a percent scale into 16.16 fixed point. Each test
 * builds a fresh object, applies one or more maps and reads the results back through its getters.
 * The tests show the expected clamping, the fallbacks for bad input and the dirty state.
 */
#include "classes/layer/layerparams.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "classes/layer/cdisplayobject.h"

namespace velmora {
namespace {

using Params = std::map<std::string, std::string>;

// Each case is percent * 65536 / 100, cut toward zero: 33 gives 21626.88, so 21626, and -1 gives
// -655.36, so -655; 3276800 would give exactly 2^31 and is held at INT32_MAX.
TEST(LayerParamsTest, PercentsBecome16_16RoundedTowardZero) {
  const std::pair<int32_t, int32_t> cases[] = {
      {150, 98304},
      {100, 65536},
      {33, 21626},
      {-150, -98304},
      {-33, -21626},
      {0, 0},
      {-1, -655},
      // Far beyond any scale: kept within int32 rather than overflowing.
      {INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN},
      {3276700, 2147418112},
      {3276799, 2147482992},
      {3276800, INT32_MAX}};
  // The percent is streamed into the failure message so that a failing case names its own input.
  for (const auto& [percent, fixed] : cases) EXPECT_EQ(PercentTo16_16(percent), fixed) << percent;
}

TEST(LayerParamsTest, ScriptTextSetsEveryProperty) {
  auto object = std::make_shared<CDisplayObject>();
  // Values carry the forms a script may write: a leading space and a "px" suffix on left,
  // non-numeric text for anchory, and "00" against "0" for the reverse flags.
  ApplyLayerParams(object, {{"left", " -12px"},
                            {"top", "34"},
                            {"alpha", "128"},
                            {"anchorx", "5"},
                            {"anchory", "x"},
                            {"rotate", "450"},
                            {"xscale", "150"},
                            {"yscale", "33"},
                            {"reversex", "00"},
                            {"reversey", "0"},
                            {"visible", ""},
                            {"clip", "10,20,100,50"},
                            {"layermode", "multiply"}});
  EXPECT_EQ(object->GetX(), -12);
  EXPECT_EQ(object->GetY(), 34);
  EXPECT_EQ(object->GetAlpha(), 128);
  EXPECT_EQ(object->GetAnchorX(), 5);
  // Non-numeric "x" is expected to read as 0.
  EXPECT_EQ(object->GetAnchorY(), 0);
  // 450 degrees is expected back as 90, one full turn less.
  EXPECT_EQ(object->GetRotate(), 90);
  EXPECT_EQ(object->GetXScale(), 98304);
  EXPECT_EQ(object->GetYScale(), 21626);
  // "00" counts as set while "0" does not, so the flag is expected to compare the text rather than
  // its number; an empty visible value reads as set too.
  EXPECT_TRUE(object->GetReverseX());
  EXPECT_FALSE(object->GetReverseY());
  EXPECT_TRUE(object->IsVisible());
  const CRect& clip = object->GetClip();
  EXPECT_EQ(clip.GetX(), 10);
  EXPECT_EQ(clip.GetY(), 20);
  // Right and bottom are inclusive edges: x 10 plus width 100 minus 1 gives 109, and y 20 plus
  // height 50 minus 1 gives 69.
  EXPECT_EQ(clip.GetRight(), 109);
  EXPECT_EQ(clip.GetBottom(), 69);
  EXPECT_EQ(object->GetBlendMode(), IDisplayObject::BLEND_MULTIPLY);
}

TEST(LayerParamsTest, MalformedOrUnknownValuesChangeNothing) {
  auto object = std::make_shared<CDisplayObject>();
  // Screen is set first so that the later "ADD" can be seen to leave it in place.
  ApplyLayerParams(object, {{"layermode", "screen"}});
  ApplyLayerParams(object, {{"clip", "10,20,100"},
                            {"layermode", "ADD"},
                            {"unrelated", "1"},
                            {"reversex", "no"},
                            {"visible", "0"}});
  EXPECT_EQ(object->GetClip().GetWidth(), 0);
  EXPECT_EQ(object->GetBlendMode(), IDisplayObject::BLEND_SCREEN);
  EXPECT_TRUE(object->GetReverseX());
  EXPECT_FALSE(object->IsVisible());

  // A negative size names no part of a picture; numbers past int32 clamp as in the
  // 32-bit C library.
  ApplyLayerParams(object, {{"clip", "10,20,-5,50"}, {"left", "99999999999"}, {"alpha", "-7"}});
  // A negative width leaves the clip empty, left at 99999999999 clamps to INT32_MAX, and alpha -7
  // is held at 0.
  EXPECT_EQ(object->GetClip().GetWidth(), 0);
  EXPECT_EQ(object->GetX(), INT32_MAX);
  EXPECT_EQ(object->GetAlpha(), 0);
  // 2147483000 + 5000 - 1 passes INT32_MAX, so the right edge is expected to stop there rather
  // than wrap.
  ApplyLayerParams(object, {{"clip", "2147483000,0,5000,1"}});
  EXPECT_EQ(object->GetClip().GetRight(), INT32_MAX);

  auto untouched = std::make_shared<CDisplayObject>();
  // Drawing first clears the dirty state, so the check below sees only what the id and file keys
  // do.
  untouched->Draw(CMatrix2D(), 255);
  ApplyLayerParams(untouched, {{"id", "bg"}, {"file", "a.png"}});
  EXPECT_EQ(untouched->GetDirty(), 0);
  // A null object must be accepted without effect.
  ApplyLayerParams(nullptr, {{"left", "1"}});
}

}  // namespace
}  // namespace velmora
