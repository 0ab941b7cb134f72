/*
 * Builds expected glyphs and expected rendered cells for the renderer tests. TestGlyph owns its
 * pixel bytes next to a CGlyph that describes them; View lends that description with its bitmap
 * pointed into the bytes. ReferenceCell recomputes a finished cell from a glyph and a style by
 * painting shadow, outline, glyph and then text lines in that order, with integer formulas.
 * ExpectEveryStyleExact runs all sixteen combinations of shadow, outline, underline and strikeout
 * through a CFontRenderer and compares each cell with the reference.
 */
#include "tests/classes/font/glyph_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/font_support.h"

namespace velmora::test {
namespace {

// Channels are blue, green, red, the byte order of an 0xAARRGGBB word read from its low end.
struct Pixel {
  int c[3] = {0, 0, 0};  // blue, green, red
  int a = 0;
};

// Channel 0 is the lowest byte: for 0xE0C0A0, channels 0, 1, 2 give 0xA0, 0xC0, 0xE0.
int ColourByte(uint32_t colour, int channel) {
  return static_cast<int>((colour >> (8 * channel)) & 0xFF);
}

}  // namespace

// One byte per pixel in tightly packed rows, so pitch equals width.
TestGlyph TestGlyph::Coverage(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                              int32_t rows, std::vector<uint8_t> pixels) {
  TestGlyph glyph;
  glyph.bytes_ = std::move(pixels);
  glyph.glyph_.cellWidth = cellWidth;
  glyph.glyph_.cellHeight = cellHeight;
  glyph.glyph_.x = x;
  glyph.glyph_.y = y;
  glyph.glyph_.width = width;
  glyph.glyph_.rows = rows;
  glyph.glyph_.bytesPerPixel = 1;
  glyph.glyph_.pitch = width;
  return glyph;
}

TestGlyph TestGlyph::Colour(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                            int32_t rows, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : pixels)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  TestGlyph glyph = Coverage(cellWidth, cellHeight, x, y, width, rows, std::move(bytes));
  glyph.glyph_.bytesPerPixel = 4;
  glyph.glyph_.pitch = width * 4;
  return glyph;
}

TestGlyph TestGlyph::Monochrome(int32_t cellWidth, int32_t cellHeight, int32_t x, int32_t y, int32_t width,
                                int32_t rows, std::vector<uint8_t> bytes) {
  TestGlyph glyph = Coverage(cellWidth, cellHeight, x, y, width, rows, std::move(bytes));
  // Eight pixels per byte with rows rounded up to whole bytes: width 9 gives pitch 2.
  // bytesPerPixel stays 1 from Coverage.
  glyph.glyph_.pitch = (width + 7) / 8;
  return glyph;
}

CFont::CGlyph TestGlyph::View() const {
  CFont::CGlyph view = glyph_;
  // The pointer stays valid only while this TestGlyph lives and its bytes are unchanged.
  view.bitmap = bytes_.empty() ? nullptr : bytes_.data();
  return view;
}

int TestGlyph::Alpha(int32_t i, int32_t j, bool monochrome) const {
  // Monochrome bits are read from the most significant bit and count as fully on or off.
  if (monochrome) return (bytes_[j * glyph_.pitch + i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
  if (glyph_.bytesPerPixel == 4) return bytes_[j * glyph_.pitch + i * 4 + 3];
  return bytes_[j * glyph_.pitch + i];
}

int TestGlyph::Channel(int32_t i, int32_t j, int channel) const {
  // Colour glyphs only; channel 0 is blue and 3 would be alpha.
  return bytes_[j * glyph_.pitch + i * 4 + channel];
}

std::vector<uint32_t> ReferenceCell(const TestGlyph& glyph, const CGlyphStyle& style) {
  const CFont::CGlyph g = glyph.View();
  const int o = style.outline ? 1 : 0;
  // The outline adds a pixel on every side and the shadow one to the right and below, so a 5 x 6
  // glyph with both becomes 8 x 9.
  const int W = g.cellWidth + (style.shadow ? 1 : 0) + 2 * o;
  const int H = g.cellHeight + (style.shadow ? 1 : 0) + 2 * o;
  const bool mono = style.monochrome;
  std::vector<Pixel> cell(W * H);
  auto px = [&](int x, int y) -> Pixel& { return cell[y * W + x]; };
  auto solidRows = [&](bool on, int first, int count, uint32_t colour) {
    if (!on) return;
    for (int row = first; row < first + count; ++row) {
      // Lines off the bottom are cut there, not wrapped.
      if (row < 0 || row >= H) return;  // stops at the first row outside
      for (int x = 0; x < W; ++x) {
        Pixel& p = px(x, row);
        for (int k = 0; k < 3; ++k) p.c[k] = ColourByte(colour, k);
        p.a = 255;
      }
    }
  };

  if (style.shadow) {
    for (int j = 0; j < g.rows; ++j) {
      for (int i = 0; i < g.width; ++i) {
        const int a = glyph.Alpha(i, j, mono);
        // The shadow sits one pixel right of and below the glyph, past the outline's two extra
        // pixels when there is one.
        Pixel& p = px(g.x + i + 1 + 2 * o, g.y + j + 1 + 2 * o);
        if (mono) {
          if (a == 0) continue;
          for (int k = 0; k < 3; ++k) p.c[k] = ColourByte(style.shadowColour, k);
          p.a = 255;
        } else {
          // Colours are scaled by coverage: blue 0x30 at alpha 128 gives 48 * 128 / 256 = 24.
          for (int k = 0; k < 3; ++k) p.c[k] = ColourByte(style.shadowColour, k) * a / 256;
          p.a = a;
        }
      }
    }
    solidRows(style.underline, style.underscorePosition + 1 + 2 * o, style.underscoreSize,
              style.shadowColour);
    solidRows(style.strikeout, style.strikeoutPosition + 1 + 2 * o, style.strikeoutSize, style.shadowColour);
  }

  if (style.outline) {
    std::vector<int> mask(W * H, 0);
    for (int j = 0; j < g.rows; ++j) {
      for (int i = 0; i < g.width; ++i) {
        const int a = glyph.Alpha(i, j, mono);
        if (a <= 0) continue;
        for (int dy = 0; dy <= 2; ++dy)
          for (int dx = 0; dx <= 2; ++dx)
            if (dx != 1 || dy != 1) {
              // Each covered pixel spreads its alpha to the eight neighbours of its own drawn
              // position (offset 1 by the outline), keeping the strongest; the centre is left out.
              int& m = mask[(g.y + j + dy) * W + g.x + i + dx];
              m = std::max(m, a);
            }
      }
    }
    auto maskRows = [&](bool on, int first, int count) {
      if (!on) return;
      for (int r = first; r < first + count; ++r) {
        if (r < 0 || r >= H) return;
        for (int x = 0; x < W; ++x) {
          mask[r * W + x] = 255;
          // A line row gets outline one row above and one row below its drawn row, which sits at
          // the position plus the outline offset.
          if (r + 2 < H) mask[(r + 2) * W + x] = 255;
        }
      }
    };
    maskRows(style.underline, style.underscorePosition, style.underscoreSize);
    maskRows(style.strikeout, style.strikeoutPosition, style.strikeoutSize);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int m = mask[y * W + x];
        Pixel& p = px(x, y);
        if (mono) {
          if (m == 0) continue;
          for (int k = 0; k < 3; ++k) p.c[k] = ColourByte(style.outlineColour, k);
          p.a = 255;
        } else if (!style.shadow) {
          for (int k = 0; k < 3; ++k) p.c[k] = ColourByte(style.outlineColour, k) * m / 256;
          p.a = m;
        } else {
          // Over a shadow, the outline is laid on top: with m 255 the outline colour replaces the
          // shadow and the alpha becomes 255.
          for (int k = 0; k < 3; ++k)
            p.c[k] = ColourByte(style.outlineColour, k) * m / 256 + p.c[k] * (255 - m) / 256;
          p.a = m + (255 - m) * p.a / 256;
        }
      }
    }
  }

  for (int j = 0; j < g.rows; ++j) {
    for (int i = 0; i < g.width; ++i) {
      const int a = glyph.Alpha(i, j, mono);
      Pixel& p = px(g.x + o + i, g.y + o + j);
      int t[3];
      for (int k = 0; k < 3; ++k)
        t[k] = g.bytesPerPixel == 4 ? glyph.Channel(i, j, k) : ColourByte(style.textColour, k);
      if (mono) {
        if (a == 0) continue;
        for (int k = 0; k < 3; ++k) p.c[k] = t[k];
        p.a = 255;
      } else if (!style.shadow && !style.outline) {
        // With nothing beneath, the glyph is stored with its colour unscaled and its coverage as
        // alpha.
        for (int k = 0; k < 3; ++k) p.c[k] = t[k];
        p.a = a;
      } else {
        const int newAlpha = a + (255 - a) * p.a / 256;
        if (newAlpha == 255) {
          for (int k = 0; k < 3; ++k) p.c[k] = t[k];
        } else if (newAlpha != 0) {
          for (int k = 0; k < 3; ++k)
            p.c[k] = static_cast<int>((t[k] * a / 256 + p.c[k] * (255 - a) / 256) / (newAlpha / 255.0));
        }
        p.a = newAlpha;
      }
    }
  }

  // Text lines go last, opaque over everything, offset only by the outline.
  solidRows(style.underline, style.underscorePosition + o, style.underscoreSize, style.textColour);
  solidRows(style.strikeout, style.strikeoutPosition + o, style.strikeoutSize, style.textColour);

  std::vector<uint32_t> words;
  for (const Pixel& p : cell)
    words.push_back(static_cast<uint32_t>(p.a) << 24 | static_cast<uint32_t>(p.c[2]) << 16 |
                    static_cast<uint32_t>(p.c[1]) << 8 | static_cast<uint32_t>(p.c[0]));
  return words;
}

void ExpectEveryStyleExact(CFontRenderer& renderer, const std::function<void(int bits)>& setFont,
                           uint16_t code, const TestGlyph& glyph, CGlyphStyle style) {
  // Bit 1 is shadow, 2 outline, 4 underline and 8 strikeout; setFont runs first because underline
  // and strikeout reach the renderer through SetFont.
  for (int bits = 0; bits < 16; ++bits) {
    SCOPED_TRACE("style bits " + std::to_string(bits));
    setFont(bits);
    renderer.SetShadow(bits & 1);
    renderer.SetOutline(bits & 2);
    const CFontRenderer::CClippedSurface cell =
        renderer.GetGlyph(code, style.textColour, style.shadowColour, style.outlineColour);
    // An empty cell ends the whole check here, since there is nothing to compare.
    ASSERT_FALSE(cell.IsEmpty());
    // style is a copy, so setting these flags changes only this check, not the caller's style.
    style.shadow = bits & 1;
    style.outline = bits & 2;
    style.underline = bits & 4;
    style.strikeout = bits & 8;
    EXPECT_EQ(CellPixels(cell), ReferenceCell(glyph, style));
  }
}

}  // namespace velmora::test
