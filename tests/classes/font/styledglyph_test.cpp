#include "classes/font/styledglyph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/classes/font/glyph_reference.h"

namespace velmora {
namespace {

using test::ReferenceCell;
using test::TestGlyph;

// Draws into a fresh, cleared cell and returns its pixels as 0xAARRGGBB words.
std::vector<uint32_t> Draw(const TestGlyph& glyph, const CGlyphStyle& style) {
  const CFont::CGlyph view = glyph.View();
  const int32_t width = StyledCellWidth(view, style);
  const int32_t height = StyledCellHeight(view, style);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  std::vector<uint8_t*> rows;
  for (int32_t row = 0; row < height; ++row)
    rows.push_back(pixels.data() + static_cast<size_t>(row) * width * 4);
  DrawStyledGlyph(view, style, rows.data());
  std::vector<uint32_t> words;
  for (size_t i = 0; i < pixels.size(); i += 4)
    words.push_back(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16 |
                    static_cast<uint32_t>(pixels[i + 3]) << 24);
  return words;
}

void ExpectCell(const TestGlyph& glyph, const CGlyphStyle& style) {
  const std::vector<uint32_t> actual = Draw(glyph, style);
  const std::vector<uint32_t> expected = ReferenceCell(glyph, style);
  ASSERT_EQ(actual.size(), expected.size());
  const int32_t width = StyledCellWidth(glyph.View(), style);
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i])
        << std::hex << "pixel (" << std::dec << i % width << ", " << i / width << ")";
  }
}

CGlyphStyle Style(bool shadow, bool outline, bool underline, bool strikeout) {
  CGlyphStyle style;
  style.shadow = shadow;
  style.outline = outline;
  style.underline = underline;
  style.strikeout = strikeout;
  style.textColour = 0xF0C080;
  style.shadowColour = 0x204060;
  style.outlineColour = 0x90A0B0;
  style.underscorePosition = 6;
  style.underscoreSize = 1;
  style.strikeoutPosition = 3;
  style.strikeoutSize = 2;
  return style;
}

// Every combination of the four passes, on an 8-bit glyph with soft edges and on a
// 32-bit colour glyph, pixel by pixel against the formulas worked independently.
TEST(DrawStyledGlyph, EveryPassMatchesTheFormulas) {
  const TestGlyph coverage = TestGlyph::Coverage(7, 8, 1, 1, 4, 5, {0,   40,  255, 0,    //
                                                                    128, 255, 255, 90,   //
                                                                    255, 17,  200, 255,  //
                                                                    3,   255, 128, 0,    //
                                                                    0,   64,  255, 250});
  const TestGlyph colour = TestGlyph::Colour(6, 7, 2, 1, 3, 4,
                                             {0x00000000, 0x80FF0000, 0xFF00FF00,  //
                                              0x40102030, 0xFFFFFFFF, 0x20808080,  //
                                              0xFF0000FF, 0x01010101, 0xC0A0B0C0,  //
                                              0x7F7F7F7F, 0x00FFFFFF, 0xFF123456});
  for (const TestGlyph* glyph : {&coverage, &colour}) {
    for (int bits = 0; bits < 16; ++bits) {
      SCOPED_TRACE(::testing::Message()
                   << (glyph == &coverage ? "8-bit" : "32-bit") << " style bits " << bits);
      ExpectCell(*glyph, Style(bits & 1, bits & 2, bits & 4, bits & 8));
    }
  }
}

TEST(DrawStyledGlyph, MonochromeGlyphsAreOpaqueInEachPassColour) {
  // 10 pixels wide: two bytes per row, bits past the width ignored.
  const TestGlyph mono = TestGlyph::Monochrome(12, 6, 1, 1, 10, 3, {0xA5, 0xC0, 0xFF, 0xFF, 0x00, 0x40});
  for (int bits = 0; bits < 16; ++bits) {
    SCOPED_TRACE(bits);
    CGlyphStyle style = Style(bits & 1, bits & 2, bits & 4, bits & 8);
    style.monochrome = true;
    ExpectCell(mono, style);
  }
}

// The placements the design names: the shadow one pixel right and down; with an outline
// the glyph at 1 and the shadow at 3, the cell 3 pixels larger; an underline at 20 of
// size 2 on rows 20 and 21, with an outline on 21 and 22 over mask rows 20 to 23.
TEST(DrawStyledGlyph, PlacesShadowOutlineAndLines) {
  const TestGlyph dot = TestGlyph::Coverage(24, 24, 5, 5, 1, 1, {255});
  auto at = [](const std::vector<uint32_t>& cell, int32_t width, int32_t x, int32_t y) {
    return cell[static_cast<size_t>(y) * width + x];
  };

  CGlyphStyle shadow;
  shadow.shadow = true;
  shadow.textColour = 0xFFFFFF;
  shadow.shadowColour = 0x000080;
  std::vector<uint32_t> cell = Draw(dot, shadow);
  EXPECT_EQ(StyledCellWidth(dot.View(), shadow), 25);
  EXPECT_EQ(at(cell, 25, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(at(cell, 25, 6, 6), 0xFF00007Fu);  // 0x80 x 255 >> 8

  CGlyphStyle both = shadow;
  both.outline = true;
  both.outlineColour = 0x00FF00;
  cell = Draw(dot, both);
  ASSERT_EQ(StyledCellWidth(dot.View(), both), 27);
  ASSERT_EQ(StyledCellHeight(dot.View(), both), 27);
  EXPECT_EQ(at(cell, 27, 6, 6), 0xFFFFFFFFu);  // the glyph at offset 1
  EXPECT_EQ(at(cell, 27, 8, 8), 0xFE00007Eu);  // the shadow at offset 3, under the outline's step
  EXPECT_EQ(at(cell, 27, 5, 5), 0xFF00FE00u);  // an outline neighbour over the clear page
  EXPECT_EQ(at(cell, 27, 4, 4), 0x00000000u);  // nothing beyond the ring

  CGlyphStyle underline;
  underline.underline = true;
  underline.textColour = 0x112233;
  underline.underscorePosition = 20;
  underline.underscoreSize = 2;
  cell = Draw(dot, underline);
  for (int32_t row = 18; row < 24; ++row)
    EXPECT_EQ(at(cell, 24, 0, row), row == 20 || row == 21 ? 0xFF112233u : 0u) << row;

  underline.outline = true;
  underline.outlineColour = 0x445566;
  cell = Draw(dot, underline);
  for (int32_t row = 18; row < 26; ++row) {
    const uint32_t pixel = at(cell, 26, 0, row);
    if (row == 21 || row == 22) {
      EXPECT_EQ(pixel, 0xFF112233u) << row;
    } else if (row == 20 || row == 23) {
      EXPECT_EQ(pixel, 0xFF435465u) << row;  // the outline colour x 255 >> 8
    } else {
      EXPECT_EQ(pixel, 0u) << row;
    }
  }
}

TEST(DrawStyledGlyph, LinesOutsideTheCellAreClipped) {
  const TestGlyph dot = TestGlyph::Coverage(4, 6, 0, 0, 1, 1, {255});
  for (int32_t position : {-1, -5, 5, 6, 40}) {
    SCOPED_TRACE(position);
    CGlyphStyle style = Style(true, true, true, true);
    style.underscorePosition = position;
    style.underscoreSize = 3;
    style.strikeoutPosition = position;
    style.strikeoutSize = 30;
    ExpectCell(dot, style);
  }
}

TEST(StyledGlyphGeometry, RejectsBitmapsOutsideTheirCell) {
  CFont::CGlyph glyph;
  const uint8_t pixels[16] = {};
  glyph.bitmap = pixels;
  glyph.cellWidth = 4;
  glyph.cellHeight = 4;
  glyph.width = 4;
  glyph.rows = 4;
  glyph.bytesPerPixel = 1;
  glyph.pitch = 4;
  EXPECT_TRUE(IsDrawableGlyph(glyph, false));
  CFont::CGlyph wide = glyph;
  wide.x = 1;
  EXPECT_FALSE(IsDrawableGlyph(wide, false));
  CFont::CGlyph tall = glyph;
  tall.y = 1;
  EXPECT_FALSE(IsDrawableGlyph(tall, false));
  CFont::CGlyph narrowRows = glyph;
  narrowRows.pitch = 3;
  EXPECT_FALSE(IsDrawableGlyph(narrowRows, false));
  CFont::CGlyph colour = glyph;
  colour.bytesPerPixel = 4;
  EXPECT_FALSE(IsDrawableGlyph(colour, false));  // 4 pixels of 4 bytes do not fit a pitch of 4
  CFont::CGlyph noBitmap = glyph;
  noBitmap.bitmap = nullptr;
  EXPECT_FALSE(IsDrawableGlyph(noBitmap, false));
  CFont::CGlyph blank;
  blank.cellWidth = 12;
  blank.cellHeight = 24;
  EXPECT_TRUE(IsDrawableGlyph(blank, false));
}

}  // namespace
}  // namespace velmora
