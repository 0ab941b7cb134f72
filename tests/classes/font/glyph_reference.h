// Small glyph bitmaps for the glyph tests, and the styled cell they must give, worked
// out pixel by pixel from the drawing formulas (shadow, outline, glyph, lines),
// separately from the engine's code.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "classes/font/cfont.h"
#include "classes/font/cfontrenderer.h"
#include "classes/font/styledglyph.h"

namespace velmora::test {

class TestGlyph {
 public:
  // 8-bit coverage, one byte per pixel, rows of `width` bytes.
  static TestGlyph Coverage(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                            int32_t rows, std::vector<uint8_t> pixels);
  // 32-bit pixels given as 0xAARRGGBB words.
  static TestGlyph Colour(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                          int32_t rows, const std::vector<uint32_t>& pixels);
  // 1 bit per pixel, rows of (width + 7) / 8 bytes.
  static TestGlyph Monochrome(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                              int32_t rows, std::vector<uint8_t> bytes);

  CFont::CGlyph View() const;
  // The coverage of bitmap pixel (i, j) and, for 32-bit glyphs, its colour bytes.
  int Alpha(int32_t i, int32_t j, bool monochrome) const;
  int Channel(int32_t i, int32_t j, int channel) const;  // 0 blue, 1 green, 2 red

 private:
  CFont::CGlyph glyph_;
  std::vector<uint8_t> bytes_;
};

// The cell (0xAARRGGBB words, row by row) that drawing `glyph` in `style` into a
// cleared cell must give.
std::vector<uint32_t> ReferenceCell(const TestGlyph& glyph, const CGlyphStyle& style);

// Every combination of shadow (bit 0), outline (1), underline (2) and strikeout (3):
// `setFont` (given the bits) has the renderer open the font with the underline and
// strikeout bits, then the renderer's cell of `code` in the colours of `style` must be
// the reference cell of `glyph`, whose line metrics `style` gives.
void ExpectEveryStyleExact(CFontRenderer& renderer, const std::function<void(int bits)>& setFont,
                           uint16_t code, const TestGlyph& glyph, CGlyphStyle style);

}  // namespace velmora::test
