// A font a message layer draws with: a font file through FreeType, a pre-rendered
// .rft font, or an installed system font. The glyph renderer tries them in that order
// and asks the one that opened for one glyph bitmap at a time.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CFont {
 public:
  // One glyph as a font delivers it. The bitmap lies inside the cell:
  // x + width <= cellWidth and y + rows <= cellHeight, x and y never negative.
  struct CGlyph {
    const uint8_t* bitmap = nullptr;  // first row; null when the glyph has no bitmap
    int32_t cellWidth = 0;            // the advance
    int32_t cellHeight = 0;
    int32_t x = 0;  // top-left of the bitmap inside the cell
    int32_t y = 0;
    int32_t width = 0;  // bitmap size in pixels (0 for a blank character)
    int32_t rows = 0;
    // 1: 8-bit coverage (1 bit per pixel, most significant first, for monochrome
    // glyphs); 4: 32-bit blue, green, red, alpha.
    int32_t bytesPerPixel = 0;
    int32_t pitch = 0;  // bytes from one row to the next
  };

  CFont() = default;
  virtual ~CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Opens `face` at `size` pixels, closing the previous face; true on failure.
  virtual bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                    bool monochrome) = 0;
  // The glyph of a 16-bit character code (a double-byte character as lead x 256 +
  // trail, a UTF-16 unit under UTF-8); true on failure. The bitmap stays valid until
  // the next call on this font.
  virtual bool GetGlyph(uint16_t code, CGlyph& glyph) = 0;

  uint8_t GetSize() const { return size_; }
  // Line metrics in pixels; positions are the first row counted from the cell's top.
  int32_t GetStrikeoutSize() const { return strikeoutSize_; }
  int32_t GetStrikeoutPosition() const { return strikeoutPosition_; }
  int32_t GetUnderscoreSize() const { return underscoreSize_; }
  int32_t GetUnderscorePosition() const { return underscorePosition_; }
  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
  void SetEncoding(int32_t encoding) { encoding_ = encoding; }
  int32_t GetEncoding() const { return encoding_; }

 protected:
  void ClearLineMetrics() { strikeoutSize_ = strikeoutPosition_ = underscoreSize_ = underscorePosition_ = 0; }
  // The glyph succeeded without a bitmap: an empty cell `width` wide and a size tall.
  void MakeBlank(int32_t width, CGlyph& glyph) const;
  // The full-width or half-width spaces that get a blank cell when the font has no image.
  bool IsFullWidthSpace(uint16_t code) const { return code == 0x3000 || (code == 0x8140 && encoding_ == 0); }

  uint8_t size_ = 0;
  int32_t strikeoutSize_ = 0;
  int32_t strikeoutPosition_ = 0;
  int32_t underscoreSize_ = 0;
  int32_t underscorePosition_ = 0;
  int32_t encoding_ = 0;
};

}  // namespace velmora
