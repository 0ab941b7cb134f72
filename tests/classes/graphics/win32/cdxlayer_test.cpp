/*
 * Tests the Direct3D layer by drawing it on a real renderer opened on a 64 x 48 test window, then
 * reading pixels from the captured back buffer and the render, sampler and texture-stage states
 * the last draw left on the device. Each test sets the layer's surface, position, clip, mask,
 * colour key or blend mode, runs one or more frames, and checks both the picture and the device
 * state. The fixture builds the window, then the renderer, then the layer on that renderer. It
 * takes them down in the reverse order.
 */
#include "classes/graphics/win32/cdxlayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "classes/geometry/cmatrix2d.h"
#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxlayerfactory.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "platform/d3d9/d3d9_testing.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

namespace d3d = platform::d3d9;

// Init calls return false on success, so ASSERT_FALSE stops the test when the device cannot be
// made.
class Direct3DLayer : public test::GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(64, 48), nullptr);
    renderer_ = std::make_shared<CDxRenderer>();
    ASSERT_FALSE(renderer_->Init(window_));
    layer_ = std::make_shared<CDxLayer>(renderer_);
  }

  // Releases the layer first, then the renderer it was made on, and only then the window. This is
  // the reverse of SetUp.
  void TearDown() override {
    layer_.reset();
    renderer_.reset();
    GlWindowTest::TearDown();
  }

  // Fill runs between Lock and Unlock, since a texture's rows can be reached only while it is
  // locked.
  std::shared_ptr<CDxSurface> Picture(int32_t width, int32_t height, ISurface::PIXEL_BITS bits,
                                      uint32_t value, int32_t flags = 0) {
    auto surface = std::make_shared<CDxSurface>(renderer_);
    EXPECT_FALSE(surface->Init(width, height, bits, flags));
    surface->Lock();
    surface->Fill(value);
    surface->Unlock();
    return surface;
  }

  // One frame with the layer drawn under `matrix`, then the picture.
  std::shared_ptr<CSurface> Frame(const CMatrix2D& matrix = CMatrix2D(), float alpha = 255.0f) {
    renderer_->RenderStart();
    renderer_->Clear();
    layer_->Draw(matrix, alpha);
    renderer_->RenderEnd();
    auto captured = std::make_shared<CSurface>();
    renderer_->Capture(captured.get());
    return captured;
  }

  uint32_t State(d3d::D3DRENDERSTATETYPE state) {
    uint32_t value = 0;
    renderer_->GetDevice()->GetRenderState(state, &value);
    return value;
  }

  uint32_t Sampler(d3d::D3DSAMPLERSTATETYPE type) {
    uint32_t value = 0;
    renderer_->GetDevice()->GetSamplerState(0, type, &value);
    return value;
  }

  // Keeps the low 24 bits, so a check compares red, green and blue and ignores the captured alpha
  // byte.
  static uint32_t Rgb(const std::shared_ptr<CSurface>& surface, int32_t x, int32_t y) {
    return static_cast<uint32_t>(surface->GetPixel(CPoint(x, y))) & 0xFFFFFF;
  }

  std::shared_ptr<CDxRenderer> renderer_;
  std::shared_ptr<CDxLayer> layer_;
};

// With X = 3 a 4-pixel-wide picture covers columns 3 to 6: column 7 and column 2 stay at the
// cleared black.
TEST_F(Direct3DLayer, AnOpaquePictureDrawsWithoutBlendingAndAnyOtherWithIt) {
  layer_->SetSurface(Picture(4, 4, ISurface::PIXEL_X8R8G8B8, 0x00FF0000));
  layer_->SetX(3);
  auto frame = Frame();
  EXPECT_EQ(State(d3d::D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(Rgb(frame, 3, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(frame, 6, 3), 0xFF0000u);
  EXPECT_EQ(Rgb(frame, 7, 3), 0x000000u);
  EXPECT_EQ(Rgb(frame, 2, 0), 0x000000u);

  // An alpha of 254, just below the default 255, is enough to turn blending on, with the texture
  // alpha modulated by the layer's.
  Frame(CMatrix2D(), 254.0f);
  EXPECT_EQ(State(d3d::D3DRS_ALPHABLENDENABLE), 1u);
  uint32_t op = 0;
  renderer_->GetDevice()->GetTextureStageState(0, d3d::D3DTSS_ALPHAOP, &op);
  EXPECT_EQ(op, d3d::D3DTOP_MODULATE);
  // An additive blend mode blends even at full alpha, and it takes the texture alpha unmodulated.
  layer_->SetBlendMode(IDisplayObject::BLEND_ADD);
  Frame();
  EXPECT_EQ(State(d3d::D3DRS_ALPHABLENDENABLE), 1u);
  renderer_->GetDevice()->GetTextureStageState(0, d3d::D3DTSS_ALPHAOP, &op);
  EXPECT_EQ(op, d3d::D3DTOP_SELECTARG1);
}

// Point sampling for pure moves; linear filtering and the right culling once the matrix
// scales, rotates or mirrors. A mirrored layer is drawn, not culled.
TEST_F(Direct3DLayer, FilteringAndCullingFollowTheMatrix) {
  layer_->SetSurface(Picture(4, 4, ISurface::PIXEL_X8R8G8B8, 0x0000FF00));
  struct Case {
    float a, d;
    uint32_t filter, cull;
  };
  // a and d are the matrix's x and y scales. (1, 1) is a pure move; 2 scales; a negative value
  // mirrors that axis.
  for (Case c :
       {Case{1, 1, d3d::D3DTEXF_POINT, d3d::D3DCULL_CCW}, Case{2, 1, d3d::D3DTEXF_LINEAR, d3d::D3DCULL_CCW},
        Case{-1, 1, d3d::D3DTEXF_LINEAR, d3d::D3DCULL_NONE},
        Case{1, -1, d3d::D3DTEXF_LINEAR, d3d::D3DCULL_NONE}}) {
    CMatrix2D matrix;
    matrix.Translate(20, 20);
    matrix.Scale(c.a, c.d);
    auto frame = Frame(matrix);
    EXPECT_EQ(Sampler(d3d::D3DSAMP_MAGFILTER), c.filter) << c.a << "," << c.d;
    EXPECT_EQ(Sampler(d3d::D3DSAMP_MINFILTER), c.filter);
    EXPECT_EQ(State(d3d::D3DRS_CULLMODE), c.cull);
    EXPECT_EQ(Sampler(d3d::D3DSAMP_ADDRESSU), d3d::D3DTADDRESS_CLAMP);
    // The pixel beside the anchor on the picture's side is green in every case.
    EXPECT_EQ(Rgb(frame, c.a < 0 ? 18 : 21, c.d < 0 ? 18 : 21), 0x00FF00u) << c.a << "," << c.d;
  }
}

// Row 0 holds blue 0x10, 0x20, 0x30, 0x40 and row 1 holds red in the same steps, so each captured
// pixel tells which texel was drawn.
TEST_F(Direct3DLayer, AClipOfZeroWidthIsIgnored) {
  auto picture = std::make_shared<CDxSurface>(renderer_);
  ASSERT_FALSE(picture->Init(4, 2, ISurface::PIXEL_X8R8G8B8, 0));
  picture->Lock();
  for (int32_t x = 0; x < 4; ++x) {
    reinterpret_cast<uint32_t*>(picture->GetRow(0))[x] = 0x000010u * (x + 1);
    reinterpret_cast<uint32_t*>(picture->GetRow(1))[x] = 0x100000u * (x + 1);
  }
  picture->Unlock();
  layer_->SetSurface(picture);
  // With a width of zero the clip is ignored and the whole picture is drawn: (0, 0) shows texel
  // (0, 0) at 0x10, and (3, 1) shows 0x400000.
  layer_->SetClip(CRect(1, 1, 0, 1, true));
  auto frame = Frame();
  EXPECT_EQ(Rgb(frame, 0, 0), 0x000010u);
  EXPECT_EQ(Rgb(frame, 3, 1), 0x400000u);
  // A real clip shows its part at the layer's position.
  layer_->SetClip(CRect(2, 1, 2, 1, true));
  frame = Frame();
  EXPECT_EQ(Rgb(frame, 0, 0), 0x300000u);
  EXPECT_EQ(Rgb(frame, 1, 0), 0x400000u);
  EXPECT_EQ(Rgb(frame, 2, 0), 0x000000u);
  EXPECT_EQ(Rgb(frame, 0, 1), 0x000000u);
}

// A mask 5 pixels wide does not fit, and an X8R8G8B8 mask has no alpha. Both are refused, and the
// earlier A8 mask stays set.
TEST_F(Direct3DLayer, MasksMustFitThePictureAndMayBe32Bit) {
  layer_->SetSurface(Picture(4, 4, ISurface::PIXEL_A8R8G8B8, 0xFFFFFFFF));
  auto alphaMask = Picture(4, 4, ISurface::PIXEL_A8, 0);
  layer_->SetMask(alphaMask);
  EXPECT_EQ(layer_->GetMask(), alphaMask);
  layer_->SetMask(Picture(5, 4, ISurface::PIXEL_A8, 0));
  layer_->SetMask(Picture(4, 4, ISurface::PIXEL_X8R8G8B8, 0));
  EXPECT_EQ(layer_->GetMask(), alphaMask);
  auto colourMask = Picture(4, 4, ISurface::PIXEL_A8R8G8B8, 0x80000000);
  layer_->SetMask(colourMask);
  EXPECT_EQ(layer_->GetMask(), colourMask);
  // Half the mask's alpha lets half the white through.
  auto frame = Frame();
  // Mask alpha 0x80 = 128 scales white 255 to about 128. A tolerance of 1 allows for rounding.
  EXPECT_NEAR(static_cast<int>(Rgb(frame, 1, 1) & 0xFF), 128, 1);
  layer_->SetMask(nullptr);
  EXPECT_EQ(layer_->GetMask(), nullptr);
  EXPECT_EQ(Rgb(Frame(), 1, 1), 0xFFFFFFu);
}

// The key is written into the picture's alpha once per change; 8-bit pictures and
// render targets, which have no alpha to write, are left alone.
TEST_F(Direct3DLayer, TheColourKeyRewritesTheAlphaOncePerChange) {
  auto picture = Picture(2, 1, ISurface::PIXEL_A8R8G8B8, 0x80FF00FF);
  picture->Lock();
  reinterpret_cast<uint32_t*>(picture->GetRow(0))[1] = 0x10123456;
  picture->Unlock();
  layer_->SetSurface(picture);
  layer_->SetColorKey(0xFF00FF);
  layer_->SetBlendMode(IDisplayObject::BLEND_COLOR_KEY);
  auto frame = Frame();
  picture->Lock();
  EXPECT_EQ(picture->GetPixel(CPoint(0, 0)), static_cast<int32_t>(0x00FF00FFu));
  EXPECT_EQ(picture->GetPixel(CPoint(1, 0)), static_cast<int32_t>(0xFF123456u));
  // The alpha written here must survive the next frame. Neither the key nor the surface changed,
  // so the key pass does not run again.
  reinterpret_cast<uint32_t*>(picture->GetRow(0))[1] = 0x20123456;
  picture->Unlock();
  EXPECT_EQ(Rgb(frame, 0, 0), 0x000000u);
  EXPECT_EQ(Rgb(frame, 1, 0), 0x123456u);
  Frame();
  picture->Lock();
  EXPECT_EQ(picture->GetPixel(CPoint(1, 0)), 0x20123456);
  picture->Unlock();

  // An 8-bit picture of width 3 may have a wider pitch. The bytes inside the width must keep 0x5A,
  // and the bytes past it must stay 0, after a frame in colour-key mode.
  auto coverage = Picture(3, 2, ISurface::PIXEL_A8, 0x5A);
  layer_->SetSurface(coverage);
  Frame();
  coverage->Lock();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < coverage->GetPitch(); ++x)
      ASSERT_EQ(coverage->GetRow(y)[x], x < 3 ? 0x5A : 0) << x;
  coverage->Unlock();
  // A render-target picture under the colour key only has to draw. This frame checks nothing but
  // that it completes.
  layer_->SetSurface(Picture(4, 4, ISurface::PIXEL_X8R8G8B8, 0xFF00FF00, ISurface::FLAG_RENDER_TARGET));
  renderer_->SetRenderTarget(nullptr);
  Frame();
}

// Clone(true) keeps the position and shares the same surface pointer. Clone(false) starts without
// a surface and reports zero depth.
TEST_F(Direct3DLayer, TheFactoryMakesLayersOnItsRendererAndClonesKeepIt) {
  CDxLayerFactory factory(renderer_);
  std::shared_ptr<ILayer> made = factory.Create();
  ASSERT_NE(std::dynamic_pointer_cast<CDxLayer>(made), nullptr);
  EXPECT_EQ(made->GetSurface(), nullptr);
  layer_->SetSurface(Picture(2, 2, ISurface::PIXEL_X8R8G8B8, 0x0000FF));
  layer_->SetX(10);
  auto copy = std::dynamic_pointer_cast<CDxLayer>(layer_->Clone(true));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetX(), 10);
  EXPECT_EQ(copy->GetSurface(), layer_->GetSurface());
  auto empty = std::dynamic_pointer_cast<CDxLayer>(layer_->Clone(false));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSurface(), nullptr);
  EXPECT_TRUE(empty->GetZeroDepth());
}

}  // namespace
}  // namespace velmora
