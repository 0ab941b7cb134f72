// The helpers that walk a picture's rows (block copies, blend kernels, pixel edits,
// the copy a layer edit makes, fills) give over textures of the hardware back-end,
// whose rows are reachable only while locked and lie a wider pitch apart, the very
// bytes they give over pictures in memory.
#include <gtest/gtest.h>

#include <memory>

#include "classes/geometry/crect.h"
#include "classes/graphics/cblitrect.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/surfaceedit.h"
#include "classes/graphics/win32/cdxsurfacefactory.h"
#include "classes/layer/layerkernels.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

constexpr int32_t kHelperPictureWidth = 13, kHelperPictureHeight = 9;

class Direct3DRowHelpers : public test::PaddedHardwareRendererTest {
 protected:
  std::shared_ptr<ISurface> Make(bool texture, ISurface::PIXEL_BITS bits, int32_t seed) {
    return MakePainted(texture, kHelperPictureWidth, kHelperPictureHeight, bits, seed);
  }
};

// Copies and blends between every pairing of memory and texture, onto another picture
// and onto the picture itself (a block moved down, copied from the bottom up).
TEST_F(Direct3DRowHelpers, CopiesAndBlendsReadAndWriteTextureRows) {
  const CRect source(1, 2, 9, 6, true), destination(3, 1, 9, 6, true);
  const CBlitRect blit(source, destination, nullptr, nullptr);
  const CBlitRect down(source, CRect(1, 3, 9, 6, true), nullptr, nullptr);
  const struct {
    const char* name;
    void (*draw)(ISurface& target, ISurface& source, const CBlitRect& blit);
  } operations[] = {
      {"copy",
       [](ISurface& t, ISurface& s, const CBlitRect& b) { EXPECT_FALSE(CopySurfaceRect(&t, &s, b)); }},
      {"blend", [](ISurface& t, ISurface& s, const CBlitRect& b) { DrawNormalArgbFade(t, s, b, 130); }},
      {"screen", [](ISurface& t, ISurface& s,
                    const CBlitRect& b) { BlendSurfaceRect(t, s, b, BlendKernel::kScreenArgb, 255, 0); }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.name);
    std::shared_ptr<ISurface> memoryTarget = Make(false, ISurface::PIXEL_A8R8G8B8, 1);
    std::shared_ptr<ISurface> memorySource = Make(false, ISurface::PIXEL_A8R8G8B8, 2);
    operation.draw(*memoryTarget, *memorySource, blit);
    for (const bool textureTarget : {false, true}) {
      for (const bool textureSource : {false, true}) {
        SCOPED_TRACE(std::string(textureTarget ? "texture" : "memory") + " from " +
                     (textureSource ? "texture" : "memory"));
        std::shared_ptr<ISurface> target = Make(textureTarget, ISurface::PIXEL_A8R8G8B8, 1);
        std::shared_ptr<ISurface> from = Make(textureSource, ISurface::PIXEL_A8R8G8B8, 2);
        operation.draw(*target, *from, blit);
        EXPECT_EQ(RowBytes(*target), RowBytes(*memoryTarget));
      }
    }
    std::shared_ptr<ISurface> inMemory = Make(false, ISurface::PIXEL_A8R8G8B8, 3);
    std::shared_ptr<ISurface> inTexture = Make(true, ISurface::PIXEL_A8R8G8B8, 3);
    operation.draw(*inMemory, *inMemory, down);
    operation.draw(*inTexture, *inTexture, down);
    EXPECT_EQ(RowBytes(*inTexture), RowBytes(*inMemory)) << "onto itself";
  }
}

TEST_F(Direct3DRowHelpers, PixelEditsFillsAndCopiesOfTexturesKeepEveryRow) {
  CSurfaceFactory memoryFactory;
  CDxSurfaceFactory textureFactory(renderer_);
  for (const ISurface::PIXEL_BITS bits : {ISurface::PIXEL_A8, ISurface::PIXEL_A8R8G8B8}) {
    SCOPED_TRACE(bits);
    for (const PixelEdit edit : {PixelEdit::kNegative, PixelEdit::kAdd, PixelEdit::kMultiply}) {
      SCOPED_TRACE(static_cast<int>(edit));
      std::shared_ptr<ISurface> memory = Make(false, bits, 4);
      std::shared_ptr<ISurface> texture = Make(true, bits, 4);
      EXPECT_FALSE(EditPixels(*memory, edit, 0x80406020u));
      EXPECT_FALSE(EditPixels(*texture, edit, 0x80406020u));
      EXPECT_EQ(RowBytes(*texture), RowBytes(*memory));
    }
    std::shared_ptr<ISurface> original = Make(false, bits, 5);
    std::shared_ptr<ISurface> texture = Make(true, bits, 5);
    for (ISurfaceFactory* factory :
         {static_cast<ISurfaceFactory*>(&memoryFactory), static_cast<ISurfaceFactory*>(&textureFactory)}) {
      std::shared_ptr<ISurface> copy = CopySurface(*factory, *texture);
      ASSERT_TRUE(copy);
      EXPECT_EQ(RowBytes(*copy), RowBytes(*original));
    }
    std::shared_ptr<ISurface> intoTexture = CopySurface(textureFactory, *original);
    ASSERT_TRUE(intoTexture);
    EXPECT_EQ(RowBytes(*intoTexture), RowBytes(*original));

    // A fill reaches every row of a locked texture, and the rows only.
    std::shared_ptr<ISurface> filledMemory = Make(false, bits, 6);
    std::shared_ptr<ISurface> filledTexture = Make(true, bits, 6);
    for (ISurface* surface : {filledMemory.get(), filledTexture.get()}) {
      surface->Lock();
      surface->Fill(0x11223344u);
      surface->Unlock();
    }
    EXPECT_EQ(RowBytes(*filledTexture), RowBytes(*filledMemory));
  }
}

}  // namespace
}  // namespace velmora
