/*
 * Draws one glyph into a zeroed cell of 32-bit pixels in a fixed order of passes: shadow, outline,
 * glyph, then underline and strikeout. A private Cell holds the glyph, the style, the row pointers
 * and the styled cell size, and each pass writes through those rows. Later passes either overwrite
 * or blend over what earlier passes left. An outline moves the glyph in by one pixel, and the
 * shadow sits past the outline's ring, which is why the styled cell adds 1 for a shadow and 2 for
 * an outline. IsDrawableGlyph checks a glyph's layout against its cell before it is drawn.
 */
#include "classes/font/styledglyph.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora {
namespace {

// DrawText's word writes put the bytes in blue, green, red, alpha order only on little-endian
// machines.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are written as 32-bit words");

// Channels in the order the pixel bytes hold them.
struct Rgb {
  int b;
  int g;
  int r;
};

// 0x123456 gives r 0x12, g 0x34 and b 0x56.
Rgb Split(uint32_t colour) {
  return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>((colour >> 16) & 0xFF)};
}

// The cell being drawn: its rows and size, and the glyph's bitmap.
class Cell {
 public:
  // o_ is the glyph's offset in the cell: 1 with an outline so that its ring fits on the left and
  // top, else 0.
  Cell(const CFont::CGlyph& glyph, const CGlyphStyle& style, uint8_t* const* rows)
      : glyph_(glyph),
        style_(style),
        rows_(rows),
        width_(StyledCellWidth(glyph, style)),
        height_(StyledCellHeight(glyph, style)),
        o_(style.outline ? 1 : 0) {}

  // The order matters: the outline blends over the shadow, the glyph blends over both, and the
  // lines go last, opaque and shifted by o_ like the glyph.
  void Draw() {
    if (style_.shadow) DrawShadow();
    if (style_.outline) DrawOutline();
    DrawText();
    const Rgb text = Split(style_.textColour);
    DrawLines(o_, text);
  }

 private:
  // Callers keep column below width_ and row below height_; rows_ holds height_ rows of 4 bytes
  // per pixel.
  uint8_t* Pixel(int32_t column, int32_t row) const { return rows_[row] + column * 4; }

  // The coverage of bitmap pixel (i, j): a byte, a 32-bit pixel's alpha, or a bit.
  int Coverage(int32_t i, int32_t j) const {
    const uint8_t* row = glyph_.bitmap + static_cast<size_t>(j) * glyph_.pitch;
    // Bit i of a monochrome row is in byte i / 8, most significant bit first, so i 10 tests bit
    // 0x20 of byte 1.
    if (style_.monochrome) return (row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
    return glyph_.bytesPerPixel == 4 ? row[i * 4 + 3] : row[i];
  }

  static void Put(uint8_t* pixel, int b, int g, int r, int a) {
    pixel[0] = static_cast<uint8_t>(b);
    pixel[1] = static_cast<uint8_t>(g);
    pixel[2] = static_cast<uint8_t>(r);
    pixel[3] = static_cast<uint8_t>(a);
  }

  // Opaque rows from `first`, `count` of them, over the full width, stopping at the
  // first row outside the cell.
  void FillRows(int32_t first, int32_t count, const Rgb& colour) const {
    // A negative first row stops at once, and none of the line is drawn.
    for (int32_t k = 0, row = first; k < count; ++k, ++row) {
      if (row < 0 || row >= height_) break;
      for (int32_t column = 0; column < width_; ++column)
        Put(Pixel(column, row), colour.b, colour.g, colour.r, 255);
    }
  }

  void DrawLines(int32_t offset, const Rgb& colour) const {
    // The offset is o_ for the text's lines and the shadow shift for the shadow's lines, so each
    // line follows what it decorates.
    if (style_.underline) FillRows(style_.underscorePosition + offset, style_.underscoreSize, colour);
    if (style_.strikeout) FillRows(style_.strikeoutPosition + offset, style_.strikeoutSize, colour);
  }

  void DrawShadow() const {
    const Rgb shadow = Split(style_.shadowColour);
    // Without an outline the shadow is 1 pixel below and right of the glyph. With one, the glyph
    // is at 1 and the shadow at 3, one pixel beyond the outline's ring.
    const int32_t shift = 1 + 2 * o_;
    for (int32_t j = 0; j < glyph_.rows; ++j) {
      for (int32_t i = 0; i < glyph_.width; ++i) {
        const int a = Coverage(i, j);
        uint8_t* pixel = Pixel(glyph_.x + i + shift, glyph_.y + j + shift);
        if (style_.monochrome) {
          if (a) Put(pixel, shadow.b, shadow.g, shadow.r, 255);
        } else {
          // Gray shadow is stored premultiplied: coverage 128 of red 255 stores red 127 with alpha
          // 128.
          Put(pixel, shadow.b * a >> 8, shadow.g * a >> 8, shadow.r * a >> 8, a);
        }
      }
    }
    DrawLines(shift, shadow);
  }

  void DrawOutline() const {
    // The outline's coverage over the whole styled cell, 0 to 255 per pixel.
    std::vector<uint8_t> mask(static_cast<size_t>(width_) * height_, 0);
    for (int32_t j = 0; j < glyph_.rows; ++j) {
      for (int32_t i = 0; i < glyph_.width; ++i) {
        const int a = Coverage(i, j);
        if (a == 0) continue;
        // Each inked pixel spreads its coverage to its 8 neighbours in the 3x3 block centred at
        // offset 1, keeping the maximum. Its own centre is filled only by the neighbours' spread.
        for (int32_t dj = 0; dj < 3; ++dj) {
          uint8_t* row = mask.data() + static_cast<size_t>(glyph_.y + j + dj) * width_ + glyph_.x + i;
          for (int32_t di = 0; di < 3; ++di) {
            if (di == 1 && dj == 1) continue;
            row[di] = static_cast<uint8_t>(std::max<int>(row[di], a));
          }
        }
      }
    }
    // Lines get an outline too. A text line row r is drawn at r + 1, and mask rows r and r + 2
    // bracket it.
    MaskLines(mask, style_.underline, style_.underscorePosition, style_.underscoreSize);
    MaskLines(mask, style_.strikeout, style_.strikeoutPosition, style_.strikeoutSize);

    const Rgb outline = Split(style_.outlineColour);
    for (int32_t row = 0; row < height_; ++row) {
      const uint8_t* maskRow = mask.data() + static_cast<size_t>(row) * width_;
      for (int32_t column = 0; column < width_; ++column) {
        const int m = maskRow[column];
        uint8_t* pixel = Pixel(column, row);
        if (style_.monochrome) {
          if (m) Put(pixel, outline.b, outline.g, outline.r, 255);
        } else if (!style_.shadow) {
          Put(pixel, outline.b * m >> 8, outline.g * m >> 8, outline.r * m >> 8, m);
        } else {
          Put(pixel, (outline.b * m >> 8) + (pixel[0] * (255 - m) >> 8),
              (outline.g * m >> 8) + (pixel[1] * (255 - m) >> 8),
              (outline.r * m >> 8) + (pixel[2] * (255 - m) >> 8), m + ((255 - m) * pixel[3] >> 8));
        }
      }
    }
  }

  // A line in the outline mask: each of its rows r sets mask rows r and r + 2.
  void MaskLines(std::vector<uint8_t>& mask, bool on, int32_t first, int32_t count) const {
    if (!on) return;
    for (int32_t k = 0, row = first; k < count; ++k, ++row) {
      if (row < 0 || row >= height_) break;
      std::memset(mask.data() + static_cast<size_t>(row) * width_, 255, width_);
      if (row + 2 < height_) std::memset(mask.data() + static_cast<size_t>(row + 2) * width_, 255, width_);
    }
  }

  void DrawText() const {
    const Rgb text = Split(style_.textColour);
    // Blending is needed only when an earlier pass may have left pixels; otherwise the zeroed cell
    // is simply overwritten.
    const bool blend = style_.shadow || style_.outline;
    const bool colourBitmap = glyph_.bytesPerPixel == 4 && !style_.monochrome;
    for (int32_t j = 0; j < glyph_.rows; ++j) {
      const uint8_t* source = glyph_.bitmap + static_cast<size_t>(j) * glyph_.pitch;
      uint8_t* target = Pixel(glyph_.x + o_, glyph_.y + o_ + j);
      // A colour bitmap with no effects copies its pixels as they are.
      if (colourBitmap && !blend) {
        std::memcpy(target, source, static_cast<size_t>(glyph_.width) * 4);
        continue;
      }
      if (!blend && !style_.monochrome && !colourBitmap) {  // plain text, the common case
        const uint32_t colour = style_.textColour & 0xFFFFFF;
        for (int32_t i = 0; i < glyph_.width; ++i, target += 4) {
          // The text colour is kept whole in the low three bytes, and the coverage becomes the
          // alpha.
          const uint32_t pixel = colour | static_cast<uint32_t>(source[i]) << 24;
          std::memcpy(target, &pixel, 4);  // blue, green, red, alpha on a little-endian machine
        }
        continue;
      }
      for (int32_t i = 0; i < glyph_.width; ++i, target += 4) {
        const int a = Coverage(i, j);
        if (style_.monochrome) {
          if (a) Put(target, text.b, text.g, text.r, 255);
          continue;
        }
        const int tb = colourBitmap ? source[i * 4] : text.b;
        const int tg = colourBitmap ? source[i * 4 + 1] : text.g;
        const int tr = colourBitmap ? source[i * 4 + 2] : text.r;
        if (!blend) {
          Put(target, tb, tg, tr, a);
          continue;
        }
        // The glyph's alpha over what is already there. A coverage of 255 gives 255 whatever is
        // below, and over alpha 0 the result is the coverage.
        const int alpha = a + ((255 - a) * target[3] >> 8);
        // Reached only at coverage 255, because the added term stays below 255 - a; the glyph
        // colour then replaces the pixel.
        if (alpha == 255) {
          Put(target, tb, tg, tr, alpha);
        } else if (alpha > 0) {
          const double scale = alpha / 255.0;
          Put(target, Mix(tb, target[0], a, scale), Mix(tg, target[1], a, scale),
              Mix(tr, target[2], a, scale), alpha);
        } else {
          // Nothing covers the pixel, so its alpha is set to 0.
          target[3] = 0;
        }
      }
    }
  }

  // The glyph's colour byte over what is there, divided by the new alpha. The result
  // stays within a byte for every pixel the passes can leave behind.
  static int Mix(int t, int d, int a, double scale) {
    // Text 255 at coverage 128 over an empty pixel gives alpha 128: 127 / (128/255) = 253.
    const int value = static_cast<int>(((t * a >> 8) + (d * (255 - a) >> 8)) / scale);
    return std::min(value, 255);
  }

  // Only references and row pointers are held, and a Cell lives for a single DrawStyledGlyph call.
  const CFont::CGlyph& glyph_;
  const CGlyphStyle& style_;
  uint8_t* const* rows_;
  const int32_t width_;
  const int32_t height_;
  const int32_t o_;
};

}  // namespace

int32_t StyledCellWidth(const CFont::CGlyph& glyph, const CGlyphStyle& style) {
  // A cell 16 wide with both a shadow and an outline needs 19.
  return glyph.cellWidth + (style.shadow ? 1 : 0) + (style.outline ? 2 : 0);
}

int32_t StyledCellHeight(const CFont::CGlyph& glyph, const CGlyphStyle& style) {
  return glyph.cellHeight + (style.shadow ? 1 : 0) + (style.outline ? 2 : 0);
}

bool IsDrawableGlyph(const CFont::CGlyph& glyph, bool monochrome) {
  // Negative sizes and offsets are rejected first, so the sums below add only non-negative values.
  if (glyph.cellWidth < 0 || glyph.cellHeight < 0 || glyph.x < 0 || glyph.y < 0 || glyph.width < 0 ||
      glyph.rows < 0)
    return false;
  // An empty bitmap needs no pointer; only the cell is used.
  if (glyph.width == 0 || glyph.rows == 0) return true;
  if (!glyph.bitmap || glyph.x + glyph.width > glyph.cellWidth || glyph.y + glyph.rows > glyph.cellHeight)
    return false;
  // Monochrome rows need one bit per pixel rounded up to a byte: width 10 needs a pitch of at
  // least 2.
  if (monochrome) return glyph.bytesPerPixel == 1 && glyph.pitch >= (glyph.width + 7) / 8;
  if (glyph.bytesPerPixel != 1 && glyph.bytesPerPixel != 4) return false;
  // Gray needs one byte per pixel and colour needs 4.
  return glyph.pitch >= glyph.width * glyph.bytesPerPixel;
}

void DrawStyledGlyph(const CFont::CGlyph& glyph, const CGlyphStyle& style, uint8_t* const* rows) {
  // Draw reads and writes by the glyph's offsets and sizes as given; IsDrawableGlyph tests that
  // they fit the cell.
  Cell(glyph, style, rows).Draw();
}

}  // namespace velmora
