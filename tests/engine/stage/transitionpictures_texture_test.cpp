// The pictures the stage prepares for transitions and side bars in surfaces of the
// hardware back-end (the rule wipe's mask, the tiled side picture): written through
// the texture's locked rows, which lie a wider pitch apart, they hold what the same
// pictures in memory hold.
#include <gtest/gtest.h>

#include <memory>

#include "engine/stage/transitionpictures.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

class Direct3DTransitionPictures : public test::PaddedHardwareRendererTest {};

TEST_F(Direct3DTransitionPictures, RuleMasksAndTilesFillTexturesAsTheyFillMemory) {
  for (const ISurface::PIXEL_BITS maskBits : {ISurface::PIXEL_A8, ISurface::PIXEL_A8R8G8B8}) {
    SCOPED_TRACE(maskBits);
    std::shared_ptr<ISurface> rule = MakePainted(false, 11, 7, ISurface::PIXEL_A8, 9);
    std::shared_ptr<ISurface> inMemory = MakePainted(false, 11, 7, maskBits, 1);
    std::shared_ptr<ISurface> inTexture = MakePainted(true, 11, 7, maskBits, 1);
    WriteRuleMask(*inMemory, *rule, 120, 40);
    WriteRuleMask(*inTexture, *rule, 120, 40);
    EXPECT_EQ(RowBytes(*inTexture), RowBytes(*inMemory));
  }
  for (const ISurface::PIXEL_BITS bits : {ISurface::PIXEL_A8, ISurface::PIXEL_X8R8G8B8}) {
    SCOPED_TRACE(bits);
    std::shared_ptr<ISurface> tile = MakePainted(false, 3, 2, bits, 5);
    std::shared_ptr<ISurface> inMemory = MakePainted(false, 13, 9, bits, 2);
    std::shared_ptr<ISurface> inTexture = MakePainted(true, 13, 9, bits, 2);
    TileSurface(inMemory.get(), tile.get());
    TileSurface(inTexture.get(), tile.get());
    EXPECT_EQ(RowBytes(*inTexture), RowBytes(*inMemory));
  }
}

}  // namespace
}  // namespace velmora
