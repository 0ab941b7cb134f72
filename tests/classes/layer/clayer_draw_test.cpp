// Software drawing of image layers on small asymmetric pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"
#include "classes/layer/pixels/blendrows.h"

namespace velmora {
namespace {

// An alpha byte other than 0x00 and 0xFF lets each test tell a plain copy, which writes the
// picture's alpha byte (0x11F0F0F0 below), from a blend, which keeps the target's 0x5A
// (0x5A989898).
constexpr uint32_t kBackground = 0x5A404040;  // alpha 0x5A, grey 0x40

// Init answers false on success. With pixels empty the surface is zero-filled; otherwise pixels
// must hold width * height values in row-major order.
std::shared_ptr<CSurface> MakeSurface(int32_t width, int32_t height, ISurface::PIXEL_BITS bits,
                                      const std::vector<uint32_t>& pixels = {}) {
  auto surface = std::make_shared<CSurface>();
  EXPECT_FALSE(surface->Init(width, height, bits, 0));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Index y * width + x, so for a 3-wide picture the value for (2, 1) is pixels[5].
      const uint32_t value = pixels.empty() ? 0 : pixels[static_cast<size_t>(y * width + x)];
      uint8_t* at = surface->GetRow(y) + x * surface->GetBytesPerPixel();
      // Values are written low byte first and only GetBytesPerPixel bytes of each are kept, so an
      // 8-bit surface takes just the low byte, such as 127 or 255 for a mask.
      for (int32_t b = 0; b < surface->GetBytesPerPixel(); ++b)
        at[b] = static_cast<uint8_t>(value >> (8 * b));
    }
  }
  return surface;
}

uint32_t PixelAt(ISurface& surface, int32_t x, int32_t y) {
  // GetPixel answers a signed value; the cast lets it be compared with unsigned hex constants such
  // as 0xFF000006u.
  return static_cast<uint32_t>(surface.GetPixel(CPoint(x, y)));
}

// Every test starts from an 8 x 6 target filled with kBackground. UseTarget swaps in a fresh
// target, and the renderer draws into whichever one it was last handed.
class CLayerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTarget(8, 6); }
  void UseTarget(int32_t width, int32_t height) {
    target_ = MakeSurface(width, height, ISurface::PIXEL_X8R8G8B8,
                          std::vector<uint32_t>(static_cast<size_t>(width * height), kBackground));
    // The renderer gets only a raw pointer, so target_ must keep the surface alive for as long as
    // anything draws into it.
    renderer_->SetRenderTarget(target_.get());
  }
  std::shared_ptr<CLayer> MakeLayer(std::shared_ptr<ISurface> picture) {
    auto layer = std::make_shared<CLayer>(renderer_);
    layer->SetSurface(std::move(picture));
    return layer;
  }
  uint32_t At(int32_t x, int32_t y) { return PixelAt(*target_, x, y); }

  std::shared_ptr<CNullRenderer> renderer_ = std::make_shared<CNullRenderer>();
  std::shared_ptr<CSurface> target_;
};

// The 3 x 2 picture placed at (2, 1) covers target columns 2..4 and rows 1..2. Target (4, 2) is
// picture (2, 1), which is value 5. The three background checks sit just left of, right of and
// below that area.
TEST_F(CLayerDrawTest, AnOpaquePictureWithoutAlphaIsCopiedWithItsAlphaByte) {
  auto layer =
      MakeLayer(MakeSurface(3, 2, ISurface::PIXEL_X8R8G8B8,
                            {0x01102030, 0x02405060, 0x03708090, 0x04A0B0C0, 0x05D0E0F0, 0x06112233}));
  layer->SetX(2);
  layer->SetY(1);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(At(2, 1), 0x01102030u);
  EXPECT_EQ(At(4, 1), 0x03708090u);
  EXPECT_EQ(At(4, 2), 0x06112233u);
  EXPECT_EQ(At(1, 1), kBackground);
  EXPECT_EQ(At(5, 2), kBackground);
  EXPECT_EQ(At(2, 3), kBackground);
}

// The layer opacity is given as a float. The kernel chosen depends on its rounded value: 255 gives
// the plain copy, and anything lower gives a fade that keeps the target's alpha.
TEST_F(CLayerDrawTest, OpacityRoundsToPickTheKernelAndTheTargetKeepsItsAlpha) {
  const struct {
    float alpha;
    uint32_t expected;
  } cases[] = {
      // 254.6 rounds to 255: the plain copy, alpha byte included.
      {254.6f, 0x11F0F0F0},
      // 127.6 rounds to 128: 0x40 + (((0xF0 - 0x40) * 128) >> 8) = 0x98.
      {127.6f, 0x5A989898},
  };
  for (const auto& c : cases) {
    UseTarget(8, 6);
    auto layer = MakeLayer(MakeSurface(1, 1, ISurface::PIXEL_X8R8G8B8, {0x11F0F0F0}));
    layer->Draw(CMatrix2D(), c.alpha);
    EXPECT_EQ(At(0, 0), c.expected) << c.alpha;
  }

  // Alpha 255 still leaves one step: 0x40 + (((0xFF - 0x40) * 255) >> 8) = 0xFE; alpha 0
  // leaves the target as it was.
  UseTarget(8, 6);
  // This picture carries alpha, so even at full opacity it goes through the blend rather than the
  // copy: the opaque pixel loses one step and the clear one changes nothing.
  auto layer = MakeLayer(MakeSurface(2, 1, ISurface::PIXEL_A8R8G8B8, {0xFFFFFFFF, 0x00FFFFFF}));
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(At(0, 0), 0x5AFEFEFEu);
  EXPECT_EQ(At(1, 0), kBackground);
}

// The 100 x 100 picture scaled by two comes out 199 wide, from 1 to 199. That is 2 * 100 - 1, so
// the last source column is sampled without reading past it.
TEST_F(CLayerDrawTest, ScaleTwoStepsHalfAPixelAndFiltersBilinearly) {
  UseTarget(256, 256);
  auto big = MakeLayer(MakeSurface(100, 100, ISurface::PIXEL_A8R8G8B8));
  big->SetXScale(0x20000);
  big->SetYScale(0x20000);
  big->Draw(CMatrix2D(), 255);
  const CRect& rect = big->GetDrawRect();
  EXPECT_EQ(rect.GetX(), 1);
  EXPECT_EQ(rect.GetY(), 1);
  EXPECT_EQ(rect.GetRight(), 199);
  EXPECT_EQ(rect.GetBottom(), 199);
  EXPECT_EQ(big->GetDrawSurface()->GetWidth(), 199);

  // Blue of a 2 x 2 picture: 0, 200 / 100, 50. Prepared pixel (0, 0) reads (0.5, 0.5):
  // weights 64, 65, 64, 65 give 0 + 50 + 25 + 12 = 87; the others reach the last row
  // or column and copy their nearest pixel.
  auto small = MakeLayer(
      MakeSurface(2, 2, ISurface::PIXEL_A8R8G8B8, {0xFF000000, 0xFF0000C8, 0xFF000064, 0xFF000032}));
  small->SetXScale(0x20000);
  small->SetYScale(0x20000);
  small->Draw(CMatrix2D(), 255);
  std::shared_ptr<ISurface> prepared = small->GetDrawSurface();
  // As with 199 = 2 * 100 - 1, a 2-wide picture scaled by two prepares 2 * 2 - 1 = 3 columns.
  ASSERT_EQ(prepared->GetWidth(), 3);
  const uint32_t blue[3][3] = {{87, 200, 200}, {100, 50, 50}, {100, 50, 50}};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(*prepared, x, y) & 0xFF, blue[y][x]) << x << "," << y;
  }
}

// Mirrored about anchor 2, the 4-pixel row still lands on target columns 1..4, in reverse order.
// Columns 0 and 5 stay untouched, so the mirror adds no shift of one pixel either way.
TEST_F(CLayerDrawTest, MirroringARowReversesItExactly) {
  auto layer = MakeLayer(MakeSurface(4, 1, ISurface::PIXEL_X8R8G8B8, {0x0A, 0x14, 0x1E, 0x28}));
  layer->SetX(1);
  layer->SetAnchorX(2);
  layer->SetReverseX(true);
  layer->Draw(CMatrix2D(), 255);
  const uint32_t expected[] = {0x28, 0x1E, 0x14, 0x0A};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(1 + x, 0) & 0xFF, expected[x]) << x;
  EXPECT_EQ(At(0, 0), kBackground);
  EXPECT_EQ(At(5, 0), kBackground);
}

TEST_F(CLayerDrawTest, AClipCopiesTheClippedPartAndNeverReadsBeyondThePicture) {
  const std::vector<uint32_t> picture = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                                         0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008,
                                         0xFF000009, 0xFF00000A, 0xFF00000B, 0xFF00000C};
  auto layer = MakeLayer(MakeSurface(4, 3, ISurface::PIXEL_X8R8G8B8, picture));
  // The clip keeps picture columns 1..2 and rows 1..2. The prepared image is 2 wide, and its first
  // pixel, picture (1, 1) = value 5 = 0xFF000006, lands at the layer position (0, 0) rather than
  // at the clip's offset.
  layer->SetClip(CRect(1, 1, 2, 2, true));
  layer->Draw(CMatrix2D(), 255);
  ASSERT_EQ(layer->GetDrawSurface()->GetWidth(), 2);
  EXPECT_EQ(At(0, 0), 0xFF000006u);
  EXPECT_EQ(At(1, 0), 0xFF000007u);
  EXPECT_EQ(At(0, 1), 0xFF00000Au);
  EXPECT_EQ(At(1, 1), 0xFF00000Bu);
  EXPECT_EQ(At(2, 0), kBackground);

  // A clip reaching past the picture: what lies outside it is transparent.
  UseTarget(8, 6);
  auto beyond = MakeLayer(MakeSurface(4, 3, ISurface::PIXEL_A8R8G8B8, picture));
  // The clip spans picture columns 2..6 and rows 1..5 of a 4 x 3 picture. Target (0, 0) is picture
  // (2, 1) = 0xFF000007, blended opaque under the target's 0x5A alpha. Target (2, 0) maps to
  // picture column 4 and target (0, 2) to picture row 3, both outside the picture, so they stay
  // background.
  beyond->SetClip(CRect(2, 1, 5, 5, true));
  beyond->Draw(CMatrix2D(), 255);
  EXPECT_EQ(At(0, 0), 0x5A000007u);
  EXPECT_EQ(At(2, 0), kBackground);
  EXPECT_EQ(At(0, 2), kBackground);
}

TEST_F(CLayerDrawTest, AMaskScalesTheAlphaOfEachPixel) {
  auto layer = MakeLayer(MakeSurface(2, 1, ISurface::PIXEL_A8R8G8B8, {0xFFFFFFFF, 0xFFFFFFFF}));
  layer->SetMask(MakeSurface(2, 1, ISurface::PIXEL_A8, {127, 255}));
  ASSERT_TRUE(layer->GetMask());
  layer->Draw(CMatrix2D(), 255);
  // (255 * (127 + 1)) >> 8 = 127, then 0x40 + (((0xFF - 0x40) * 127) >> 8) = 0x9E.
  EXPECT_EQ(At(0, 0), 0x5A9E9E9Eu);
  // Mask 255 gives (255 * 256) >> 8 = 255, which is the same one-step-short result as the unmasked
  // opaque pixel.
  EXPECT_EQ(At(1, 0), 0x5AFEFEFEu);
}

TEST_F(CLayerDrawTest, OnlyAnEightBitMaskOfThePicturesSizeOverAColourPictureIsTaken) {
  auto colour = MakeSurface(2, 2, ISurface::PIXEL_A8R8G8B8);
  auto layer = std::make_shared<CLayer>(renderer_);
  layer->SetMask(MakeSurface(2, 2, ISurface::PIXEL_A8));  // no picture yet
  EXPECT_FALSE(layer->GetMask());
  layer->SetSurface(colour);
  // A mask 2 x 3 over a 2 x 2 picture is refused, and so is a colour mask of the right size.
  layer->SetMask(MakeSurface(2, 3, ISurface::PIXEL_A8));
  layer->SetMask(MakeSurface(2, 2, ISurface::PIXEL_A8R8G8B8));
  EXPECT_FALSE(layer->GetMask());
  layer->SetMask(MakeSurface(2, 2, ISurface::PIXEL_A8));
  EXPECT_TRUE(layer->GetMask());
  layer->SetSurface(colour);  // a new picture drops the mask
  EXPECT_FALSE(layer->GetMask());
  // An 8-bit picture takes no mask, even one of its own size and format.
  auto gray = MakeLayer(MakeSurface(2, 2, ISurface::PIXEL_A8));
  gray->SetMask(MakeSurface(2, 2, ISurface::PIXEL_A8));
  EXPECT_FALSE(gray->GetMask());
}

TEST_F(CLayerDrawTest, EightBitPicturesAndUnknownModesDrawNothing) {
  // 8-bit pictures draw nothing in any of modes 0..4, whether faded (alpha 128) or opaque (alpha
  // 255). Afterwards mode 5, unknown, leaves an opaque colour picture undrawn too.
  for (int32_t mode : {0, 1, 2, 3, 4}) {
    auto layer = MakeLayer(MakeSurface(3, 3, ISurface::PIXEL_A8, std::vector<uint32_t>(9, 0xFF)));
    layer->SetBlendMode(mode);
    layer->SetAlpha(128);
    layer->Draw(CMatrix2D(), 255);
    layer->SetAlpha(255);
    layer->Draw(CMatrix2D(), 255);
    EXPECT_EQ(At(0, 0), kBackground) << mode;
    EXPECT_EQ(At(2, 2), kBackground) << mode;
  }
  auto layer = MakeLayer(MakeSurface(1, 1, ISurface::PIXEL_A8R8G8B8, {0xFFFFFFFF}));
  layer->SetBlendMode(5);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(At(0, 0), kBackground);
}

TEST_F(CLayerDrawTest, ColourKeyModeLeavesThePicturesKeyedPixels) {
  // Both pixels have alpha 0. In colour-key mode only the key hides a pixel: the second one still
  // lands, with the target keeping its 0x5A alpha.
  auto layer = MakeLayer(MakeSurface(2, 1, ISurface::PIXEL_A8R8G8B8, {0x00FF00FF, 0x00102030}));
  layer->SetBlendMode(IDisplayObject::BLEND_COLOR_KEY);
  layer->SetColorKey(0xFF00FF);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(At(0, 0), kBackground);
  EXPECT_EQ(At(1, 0), 0x5A102030u);
}

TEST_F(CLayerDrawTest, APureMoveKeepsThePreparedImageAndItsSize) {
  UseTarget(64, 64);
  auto layer = MakeLayer(MakeSurface(10, 7, ISurface::PIXEL_A8R8G8B8));
  layer->SetX(20);
  layer->SetY(20);
  // The rotation makes the layer need a prepared image; the loop then checks that moves alone
  // reuse it.
  layer->SetRotate(30);
  layer->Draw(CMatrix2D(), 255);
  const std::shared_ptr<ISurface> prepared = layer->GetDrawSurface();
  const int32_t width = layer->GetDrawRect().GetWidth();
  ASSERT_EQ(prepared->GetWidth(), width);
  // Whole-pixel moves and fractional moves of the parent alike.
  for (int32_t step = 1; step <= 8; ++step) {
    layer->SetX(20 + step);
    CMatrix2D parent;
    // Quarter-pixel parent moves reach 2.0 at step 8. With the whole-pixel moves of the layer,
    // neither kind may replace the prepared surface or change its width.
    parent.Translate(0.25f * static_cast<float>(step), 0.0f);
    layer->Draw(parent, 255);
    EXPECT_EQ(layer->GetDrawSurface(), prepared) << step;
    EXPECT_EQ(layer->GetDrawRect().GetWidth(), width) << step;
  }
}

TEST_F(CLayerDrawTest, ALayerOverTheLeftEdgeIsPreparedAgainAfterEveryMove) {
  auto layer = MakeLayer(MakeSurface(4, 4, ISurface::PIXEL_A8R8G8B8));
  layer->SetX(-3);
  // The layer sits three columns over the left edge, so only one of its four columns is on the
  // target and the draw rectangle starts at 0.
  layer->SetXScale(0x10001);
  layer->Draw(CMatrix2D(), 255);
  const std::shared_ptr<ISurface> first = layer->GetDrawSurface();
  ASSERT_TRUE(first);
  EXPECT_EQ(layer->GetDrawRect().GetX(), 0);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(layer->GetDrawSurface(), first);  // nothing changed
  layer->SetX(-2);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_NE(layer->GetDrawSurface(), first);
  // At X = -2 two columns show. The prepared image covers only the part on the target, so any move
  // that changes that part prepares it again.
  EXPECT_EQ(layer->GetDrawSurface()->GetWidth(), 2);

  // Entirely outside: nothing is prepared or drawn until it comes back.
  layer->SetX(-100);
  layer->Draw(CMatrix2D(), 255);
  layer->SetX(1);
  layer->Draw(CMatrix2D(), 255);
  EXPECT_EQ(layer->GetDrawRect().GetX(), 1);
  // After a draw entirely off the target, coming back at X = 1 prepares the full 4-wide image
  // again.
  EXPECT_EQ(layer->GetDrawSurface()->GetWidth(), 4);
}

// The kernels by blend mode, then [source without / with alpha][faded / opaque]; the
// empty entry is the plain copy of an opaque picture without alpha.
using K = BlendKernel;
// Row 3, colour key, is the same whichever source it gets, so the key kernels ignore pixel alpha.
// Row 0 alone has an empty entry, for the opaque picture without alpha.
const std::optional<BlendKernel> kKernels[5][2][2] = {
    {{K::kNormalRgbFade, std::nullopt}, {K::kNormalArgbFade, K::kNormalArgb}},
    {{K::kAddRgbFade, K::kAddRgb}, {K::kAddArgbFade, K::kAddArgb}},
    {{K::kMultiplyRgbFade, K::kMultiplyRgb}, {K::kMultiplyArgbFade, K::kMultiplyArgb}},
    {{K::kColorKeyFade, K::kColorKey}, {K::kColorKeyFade, K::kColorKey}},
    {{K::kScreenRgbFade, K::kScreenRgb}, {K::kScreenArgbFade, K::kScreenArgb}},
};

// A picture that is neither scaled nor rotated, wherever whole-pixel moves of its own
// or of its parent put it, comes out as its own pixels blended straight onto the
// target by the reference kernels: no pixel is interpolated, none lost at the edges.
TEST_F(CLayerDrawTest, AnUnmovedPictureIsBlendedExactlyWhereverWholePixelsPutIt) {
  // The 7 x 5 picture is small enough, and the 16 x 12 target large enough, for the placements
  // below to overhang every edge.
  constexpr int32_t kTargetWidth = 16, kTargetHeight = 12, kWidth = 7, kHeight = 5;
  constexpr uint32_t kKey = 0x00C0FFEE;
  // A fixed seed makes every run draw the same pictures, so a failure repeats.
  std::mt19937 random(13);
  std::vector<uint32_t> background(kTargetWidth * kTargetHeight), picture(kWidth * kHeight);
  std::vector<uint32_t> mask(kWidth * kHeight);
  for (uint32_t& pixel : background) pixel = static_cast<uint32_t>(random());
  for (size_t i = 0; i < picture.size(); ++i) {
    // Clear, opaque and keyed pixels among the random ones.
    const uint32_t colour = i % 6 == 4 ? kKey : static_cast<uint32_t>(random()) & 0xFFFFFF;
    const uint32_t alpha = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : static_cast<uint32_t>(random()) & 0xFF;
    picture[i] = alpha << 24 | colour;
    mask[i] = static_cast<uint32_t>(random()) & 0xFF;
  }
  struct Placement {
    const char* name;
    int32_t x, y, parentX, parentY;
  };
  // The top-left placement hides two columns and three rows. The bottom-right one, at (12, 9),
  // reaches column 18 and row 13 of a 16 x 12 target.
  const Placement placements[] = {
      {"at the origin", 0, 0, 0, 0},
      {"moved", 3, 2, 0, 0},
      {"moved by its parent", -2, 1, 6, 3},
      {"over the top left corner", -2, -3, 0, 0},
      {"over the bottom right corner", 12, 9, 0, 0},
  };
  enum Extra { kNothing, kClip, kMask };
  for (const Placement& place : placements)
    for (const ISurface::PIXEL_BITS bits : {ISurface::PIXEL_A8R8G8B8, ISurface::PIXEL_X8R8G8B8})
      for (const Extra extra : {kNothing, kClip, kMask})
        for (const int32_t mode : {0, 1, 2, 3, 4})
          for (const int32_t m : {255, 128, 1}) {
            SCOPED_TRACE(testing::Message() << place.name << " bits " << bits << " extra " << extra
                                            << " mode " << mode << " alpha " << m);
            // Every combination draws onto a fresh copy of the same background, because the draw
            // before it changed the target.
            target_ = MakeSurface(kTargetWidth, kTargetHeight, ISurface::PIXEL_X8R8G8B8, background);
            renderer_->SetRenderTarget(target_.get());
            auto layer = MakeLayer(MakeSurface(kWidth, kHeight, bits, picture));
            // The clip keeps picture columns 1..5 and rows 1..4, so it cuts the edges on three
            // sides and stays inside on the fourth.
            const CRect clip(1, 1, kWidth - 2, kHeight - 1, true);
            if (extra == kClip) layer->SetClip(clip);
            if (extra == kMask) layer->SetMask(MakeSurface(kWidth, kHeight, ISurface::PIXEL_A8, mask));
            layer->SetX(place.x);
            layer->SetY(place.y);
            layer->SetBlendMode(mode);
            layer->SetColorKey(kKey);
            layer->SetAlpha(m);
            CMatrix2D parent;
            parent.Translate(static_cast<float>(place.parentX), static_cast<float>(place.parentY));
            layer->Draw(parent, 255);

            // The expected picture: each source pixel blended onto its own target pixel.
            std::vector<uint32_t> expected = background;
            // A mask gives pixel alpha even to an X8R8G8B8 picture, so a masked picture uses the
            // alpha kernels whatever its format.
            const bool withAlpha = bits == ISurface::PIXEL_A8R8G8B8 || extra == kMask;
            const std::optional<BlendKernel> kernel = kKernels[mode][withAlpha][m == 255];
            const int32_t left = extra == kClip ? clip.GetX() : 0, top = extra == kClip ? clip.GetY() : 0;
            const int32_t width = extra == kClip ? clip.GetWidth() : kWidth;
            const int32_t height = extra == kClip ? clip.GetHeight() : kHeight;
            for (int32_t y = 0; y < height; ++y)
              for (int32_t x = 0; x < width; ++x) {
                // The target position adds the parent offset and the layer position, but not the
                // clip start: as in the clip test, the kept part begins at the layer position.
                const int32_t tx = place.parentX + place.x + x, ty = place.parentY + place.y + y;
                if (tx < 0 || ty < 0 || tx >= kTargetWidth || ty >= kTargetHeight) continue;
                // The source, by contrast, is read from the clip's own offset within the picture.
                const size_t from = static_cast<size_t>((top + y) * kWidth + left + x);
                uint32_t source = picture[from];
                if (extra == kMask)
                  source = ((source >> 24) * (mask[from] + 1) >> 8) << 24 | (source & 0xFFFFFF);
                uint32_t& out = expected[static_cast<size_t>(ty * kTargetWidth + tx)];
                if (!kernel) {
                  // With no kernel, the source is copied whole, including its alpha byte.
                  out = source;
                  continue;
                }
                uint8_t bytes[4], from4[4];
                std::memcpy(bytes, &out, 4);
                std::memcpy(from4, &source, 4);
                // The reference kernel blends one pixel, with count 1, the layer alpha m and the
                // key, on the four bytes as they lie in memory. The result is then copied back
                // into the expected picture.
                ReferenceBlendRows()[*kernel](bytes, from4, 1, m, kKey);
                std::memcpy(&out, bytes, 4);
              }
            for (int32_t y = 0; y < kTargetHeight; ++y)
              for (int32_t x = 0; x < kTargetWidth; ++x)
                ASSERT_EQ(At(x, y), expected[static_cast<size_t>(y * kTargetWidth + x)])
                    << x << "," << y << std::hex << " got " << At(x, y) << " expected "
                    << expected[static_cast<size_t>(y * kTargetWidth + x)];
          }
}

}  // namespace
}  // namespace velmora
