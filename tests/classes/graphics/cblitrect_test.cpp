/*
 * Feeds a table of source and destination rectangles, with optional clips, to CBlitRect and checks
 * the block it works out: source offset, destination offset and size, or invalid when nothing is
 * left. CopySurfaceRect then moves such a block between CSurfaces, and the tests check a plain
 * copy, its refusals and an overlapping copy within one surface. Init and CopySurfaceRect return
 * false on success, as the assertions show.
 */
#include <gtest/gtest.h>

#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"
#include "classes/graphics/cblitrect.h"
#include "classes/graphics/csurface.h"

namespace velmora {
namespace {

// The clip pointers may be null for no clip; the six offsets and sizes are only compared when the
// case is valid.
struct BlitCase {
  const char* what;
  CRect source, destination;
  const CRect* sourceClip;
  const CRect* destinationClip;
  bool valid;
  int32_t srcX, srcY, dstX, dstY, width, height;
};

TEST(CBlitRect, ClipsToTheOverlapAndTheClips) {
  const CRect clipInside(10, 20, 30, 40, true);
  const CRect clipBeyondWidth(100, 0, 10, 10, true);
  const CRect clipBeyondHeight(0, 50, 10, 10, true);
  const CRect clipLeftOfOrigin(-20, 0, 10, 10, true);  // right edge -11
  const CRect clipNegativeStart(-5, -5, 20, 20, true);
  const CRect clipEmpty(5, 5, 0, 10, true);
  // In "destination clip moved to its origin" the clip is in destination coordinates: the
  // destination at 50 overlaps the source on 0..49 of its own coordinates, the clip cuts that to x
  // 10..39 and y 20..49, so the block is 30 × 30 from source (60, 70). In "far corners do not
  // wrap" the two x positions are about 4.29 billion apart, beyond int32, and the expected result
  // is invalid rather than a wrapped overlap.
  const BlitCase cases[] = {
      {"overlap", CRect(0, 0, 100, 100, true), CRect(80, 80, 50, 50, true), nullptr, nullptr, true, 80, 80, 0,
       0, 20, 20},
      {"disjoint", CRect(0, 0, 10, 10, true), CRect(10, 0, 10, 10, true), nullptr, nullptr, false, 0, 0, 0, 0,
       0, 0},
      {"touching by one pixel", CRect(0, 0, 10, 10, true), CRect(9, 9, 10, 10, true), nullptr, nullptr, true,
       9, 9, 0, 0, 1, 1},
      {"source clip", CRect(0, 0, 100, 100, true), CRect(0, 0, 100, 100, true), &clipInside, nullptr, true,
       10, 20, 10, 20, 30, 40},
      {"destination clip moved to its origin", CRect(0, 0, 100, 100, true), CRect(50, 50, 100, 100, true),
       nullptr, &clipInside, true, 60, 70, 10, 20, 30, 30},
      {"clip at the width", CRect(0, 0, 100, 50, true), CRect(0, 0, 100, 50, true), &clipBeyondWidth, nullptr,
       false, 0, 0, 0, 0, 0, 0},
      {"clip at the height", CRect(0, 0, 100, 50, true), CRect(0, 0, 100, 50, true), nullptr,
       &clipBeyondHeight, false, 0, 0, 0, 0, 0, 0},
      {"clip left of the origin", CRect(0, 0, 100, 50, true), CRect(0, 0, 100, 50, true), &clipLeftOfOrigin,
       nullptr, false, 0, 0, 0, 0, 0, 0},
      {"negative clip start does not grow", CRect(0, 0, 100, 50, true), CRect(0, 0, 100, 50, true),
       &clipNegativeStart, nullptr, true, 0, 0, 0, 0, 15, 15},
      {"empty clip", CRect(0, 0, 100, 50, true), CRect(0, 0, 100, 50, true), &clipEmpty, nullptr, false, 0, 0,
       0, 0, 0, 0},
      {"far corners do not wrap", CRect(2147483000, 0, 600, 10, true), CRect(-2147483000, 0, 600, 10, true),
       nullptr, nullptr, false, 0, 0, 0, 0, 0, 0},
  };
  for (const BlitCase& c : cases) {
    CBlitRect blit(c.source, c.destination, c.sourceClip, c.destinationClip);
    EXPECT_EQ(blit.IsValid(), c.valid) << c.what;
    // An invalid result leaves the offsets unchecked, since they carry no meaning then.
    if (!c.valid || !blit.IsValid()) continue;
    EXPECT_EQ(blit.srcX, c.srcX) << c.what;
    EXPECT_EQ(blit.srcY, c.srcY) << c.what;
    EXPECT_EQ(blit.dstX, c.dstX) << c.what;
    EXPECT_EQ(blit.dstY, c.dstY) << c.what;
    EXPECT_EQ(blit.width, c.width) << c.what;
    EXPECT_EQ(blit.height, c.height) << c.what;
  }
}

// Each pixel holds y × 1000 + x, so a value read back tells which source pixel it came from.
void Paint(CSurface& surface) {
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(surface.GetRow(y));
    for (int32_t x = 0; x < surface.GetWidth(); ++x) row[x] = static_cast<uint32_t>(y * 1000 + x);
  }
}

TEST(CopySurfaceRect, CopiesTheBlockRowByRow) {
  CSurface source, destination;
  ASSERT_FALSE(source.Init(100, 100, ISurface::PIXEL_A8R8G8B8, 0));
  ASSERT_FALSE(destination.Init(50, 50, ISurface::PIXEL_X8R8G8B8, 0));
  Paint(source);
  destination.Fill(0xDEADBEEF);
  // As in the table's overlap case: a 20 × 20 block from source (80, 80) to destination (0, 0);
  // the pixels outside it keep the fill.
  CBlitRect blit(CRect(0, 0, 100, 100, true), CRect(80, 80, 50, 50, true), nullptr, nullptr);
  ASSERT_FALSE(CopySurfaceRect(&destination, &source, blit));
  EXPECT_EQ(destination.GetPixel(CPoint(0, 0)), 80 * 1000 + 80);
  EXPECT_EQ(destination.GetPixel(CPoint(19, 19)), 99 * 1000 + 99);
  EXPECT_EQ(static_cast<uint32_t>(destination.GetPixel(CPoint(20, 0))), 0xDEADBEEFu);
  EXPECT_EQ(static_cast<uint32_t>(destination.GetPixel(CPoint(0, 20))), 0xDEADBEEFu);
}

TEST(CopySurfaceRect, RefusesBlocksThatDoNotFitOrWrongFormats) {
  CSurface source, destination, alpha;
  ASSERT_FALSE(source.Init(10, 10, ISurface::PIXEL_A8R8G8B8, 0));
  ASSERT_FALSE(destination.Init(5, 5, ISurface::PIXEL_A8R8G8B8, 0));
  ASSERT_FALSE(alpha.Init(10, 10, ISurface::PIXEL_A8, 0));
  destination.Fill(1);
  // Rectangles that do not describe the surfaces: the block would leave the destination.
  CBlitRect tooLarge(CRect(0, 0, 10, 10, true), CRect(0, 0, 10, 10, true), nullptr, nullptr);
  // The 10 × 10 block does not fit the 5 × 5 destination, so the copy is refused and the
  // destination is left as filled.
  EXPECT_TRUE(CopySurfaceRect(&destination, &source, tooLarge));
  EXPECT_EQ(destination.GetPixel(CPoint(4, 4)), 1);
  CBlitRect fits(CRect(0, 0, 5, 5, true), CRect(0, 0, 5, 5, true), nullptr, nullptr);
  // An 8-bit alpha source, a null source and an invalid block are all refused; the last copy
  // succeeds between two 32-bit surfaces.
  EXPECT_TRUE(CopySurfaceRect(&destination, &alpha, fits));
  EXPECT_TRUE(CopySurfaceRect(&destination, nullptr, fits));
  CBlitRect invalid(CRect(0, 0, 5, 5, true), CRect(5, 0, 5, 5, true), nullptr, nullptr);
  EXPECT_TRUE(CopySurfaceRect(&destination, &source, invalid));
  EXPECT_FALSE(CopySurfaceRect(&destination, &source, fits));
}

TEST(CopySurfaceRect, OverlappingCopyWithinOneSurface) {
  CSurface surface;
  ASSERT_FALSE(surface.Init(8, 8, ISurface::PIXEL_A8R8G8B8, 0));
  Paint(surface);
  // Move the top-left 6 x 6 block down and right by 2: the surface placed at (-2, -2)
  // under the block at (0, 0).
  CBlitRect down(CRect(0, 0, 6, 6, true), CRect(-2, -2, 8, 8, true), nullptr, nullptr);
  ASSERT_EQ(down.dstX, 2);
  ASSERT_FALSE(CopySurfaceRect(&surface, &surface, down));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(surface.GetPixel(CPoint(x + 2, y + 2)), y * 1000 + x);
}

}  // namespace
}  // namespace velmora
