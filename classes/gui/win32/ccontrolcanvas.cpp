/*
 * Paints filled rectangles, outlines and anti-aliased text into a 32-bit surface by blending each
 * pixel by hand. Text walks the string one game character at a time, turns it into a Unicode code
 * point, fetches the font's gray bitmap, blends it at the pen and advances by the glyph's cell
 * width; Advances makes the same walk without drawing, to measure. The surface stays locked from
 * construction to destruction, so callers keep a canvas inside one paint's scope.
 */
#include "classes/gui/win32/ccontrolcanvas.h"

#include <algorithm>
#include <cstring>

#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

// The largest glyph bitmap drawn: a cell of 1024 pixels each way.
constexpr size_t kGlyphBytes = 1024 * 1024;

// The lead byte keeps the bits under 0x7F >> length (a 3-byte character keeps 4), and each
// continuation byte adds its low 6. A lone byte of 0x80 or more gives 0.
uint32_t DecodeUtf8(const unsigned char* p, int32_t length) {
  if (length == 1) return p[0] < 0x80 ? p[0] : 0;
  uint32_t value = p[0] & (0x7F >> length);
  for (int32_t i = 1; i < length; ++i) value = value << 6 | (p[i] & 0x3F);
  return value;
}

}  // namespace

CControlCanvas::CControlCanvas(ISurface& picture, int32_t charsetKind)
    : picture_(picture), charsetKind_(charsetKind) {
  picture_.Lock();
  ResetClip();
}

CControlCanvas::~CControlCanvas() {
  picture_.Unlock();
}

void CControlCanvas::ResetClip() {
  clip_ = CRect(0, 0, picture_.GetWidth(), picture_.GetHeight(), true);
}

uint32_t CControlCanvas::CodePoint(const char* text, int32_t length, int32_t charsetKind) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (length <= 0) return 0;
  if (charsetKind == CHARSET_UTF8) return DecodeUtf8(bytes, length);
  // Other charsets pass one-byte characters as they are and two-byte ones lead byte high: 0x81
  // 0x40 is looked up as 0x8140.
  if (length == 1) return platform::CharacterCodeToUtf16(charsetKind, bytes[0]);
  if (length == 2)
    return platform::CharacterCodeToUtf16(charsetKind, static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
  return 0;
}

std::vector<int32_t> CControlCanvas::Advances(platform::NativeFont* font, const std::string& text,
                                              int32_t charsetKind) {
  // There is one entry per byte plus a final one, so back() is the whole text's pen width.
  std::vector<int32_t> positions(text.size() + 1, 0);
  int32_t pen = 0;
  for (size_t at = 0; at < text.size();) {
    const int32_t length = CharLength(text.c_str() + at, charsetKind);
    const uint32_t code = CodePoint(text.c_str() + at, length, charsetKind);
    platform::GlyphMetrics metrics;
    if (font && code && font->GetGlyphOutline(code, platform::GlyphFormat::kGray65, metrics, nullptr, 0) >= 0)
      pen += metrics.cellIncX;
    // For a 3-byte character at 5, entries 6 and 7 repeat entry 5 and entry 8 holds the pen after
    // it.
    for (int32_t i = 1; i <= length; ++i) positions[at + i] = i == length ? pen : positions[at];
    at += static_cast<size_t>(length);
  }
  return positions;
}

void CControlCanvas::Blend(int32_t x, int32_t y, uint32_t colour, int32_t coverage) {
  // Both bounds include the right and bottom edges. The second test keeps a clip reaching past the
  // picture from writing outside it.
  if (x < clip_.GetX() || x > clip_.GetRight() || y < clip_.GetY() || y > clip_.GetBottom()) return;
  if (x < 0 || y < 0 || x >= picture_.GetWidth() || y >= picture_.GetHeight()) return;
  uint8_t* row = picture_.GetRow(y);
  if (!row || coverage <= 0) return;
  // Byte 0 takes the colour's low byte (blue), and the fourth byte is set opaque.
  uint8_t* pixel = row + x * 4;
  for (int32_t channel = 0; channel < 3; ++channel) {
    const int32_t over = static_cast<int32_t>(colour >> (8 * channel) & 0xFF);
    const int32_t under = pixel[channel];
    // Coverage 64 replaces the pixel. Coverage 32 of 255 over 0 gives 127.
    pixel[channel] = static_cast<uint8_t>(under + (over - under) * std::min(coverage, 64) / 64);
  }
  pixel[3] = 0xFF;
}

void CControlCanvas::Fill(const CRect& rect, uint32_t colour) {
  // Each pixel goes through Blend at full coverage, so Fill is clipped too.
  for (int32_t y = rect.GetY(); y <= rect.GetBottom(); ++y)
    for (int32_t x = rect.GetX(); x <= rect.GetRight(); ++x) Blend(x, y, colour, 64);
}

void CControlCanvas::Frame(const CRect& rect, uint32_t colour) {
  if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0) return;
  Fill(CRect(rect.GetX(), rect.GetY(), rect.GetWidth(), 1, true), colour);
  Fill(CRect(rect.GetX(), rect.GetBottom(), rect.GetWidth(), 1, true), colour);
  Fill(CRect(rect.GetX(), rect.GetY(), 1, rect.GetHeight(), true), colour);
  Fill(CRect(rect.GetRight(), rect.GetY(), 1, rect.GetHeight(), true), colour);
}

int32_t CControlCanvas::Text(platform::NativeFont* font, const std::string& text, int32_t left, int32_t top,
                             uint32_t colour) {
  if (!font) return left;
  // Glyph origins are measured from the baseline, one ascent below the cell's top.
  const int32_t baseline = top + font->GetMetrics().ascent;
  int32_t pen = left;
  for (size_t at = 0; at < text.size();) {
    const int32_t length = CharLength(text.c_str() + at, charsetKind_);
    const uint32_t code = CodePoint(text.c_str() + at, length, charsetKind_);
    at += static_cast<size_t>(length);
    platform::GlyphMetrics metrics;
    if (!code || font->GetGlyphOutline(code, platform::GlyphFormat::kGray65, metrics, nullptr, 0) < 0)
      continue;
    // Bitmap rows are padded to 4 bytes: a glyph 13 wide has a pitch of 16.
    const size_t pitch = static_cast<size_t>((metrics.blackBoxX + 3) & ~3);
    const size_t bytes = pitch * static_cast<size_t>(std::max(metrics.blackBoxY, 0));
    // A glyph with no bitmap bytes, or one over the cap, is not drawn but still moves the pen.
    if (bytes > 0 && bytes <= kGlyphBytes) {
      glyph_.assign(bytes, 0);
      if (font->GetGlyphOutline(code, platform::GlyphFormat::kGray65, metrics, glyph_.data(), bytes) > 0) {
        // Bitmap row 0 lies originY above the baseline.
        for (int32_t row = 0; row < metrics.blackBoxY; ++row)
          for (int32_t column = 0; column < metrics.blackBoxX; ++column)
            Blend(pen + metrics.originX + column, baseline - metrics.originY + row, colour,
                  glyph_[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)]);
      }
    }
    pen += metrics.cellIncX;
  }
  return pen;
}

}  // namespace velmora
