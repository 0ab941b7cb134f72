/*
 * Opens a system font for a face name, size, weight and slant, and renders its glyphs into one
 * shared buffer that every returned glyph points into. Open first looks for an equal request in
 * the current font and then in a short list of recent fonts. It moves the current font to the
 * front of that list, dropping the oldest beyond kRecentFonts, then clears state and creates a
 * font only if none was reused. GetGlyph turns the code into a character by the font's encoding,
 * asks the system for an outline bitmap in buffer_, and fills a CGlyph whose bitmap is overwritten
 * by the next GetGlyph.
 */
#include "classes/font/csystemfont.h"

#include <algorithm>

#include "platform/charset/charset.h"
#include "platform/fonts/system_font.h"

namespace velmora {

CSystemFont::CSystemFont() = default;

CSystemFont::~CSystemFont() {
  Close();
}

// Releases the current font outright and zeroes the metrics, so a failed Open leaves them at 0;
// recent_ is left as it is.
void CSystemFont::Close() {
  font_.reset();
  monochrome_ = false;
  ascent_ = halfWidth_ = fullWidth_ = 0;
  ClearLineMetrics();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

namespace {

bool SameRequest(const platform::FontRequest& a, const platform::FontRequest& b) {
  return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.family == b.family;
}

}  // namespace

// Hands over ownership of a font that matches the request: the current font first, then recent_ in
// order, erasing the entry it takes. Returns null when nothing matches, and the caller then
// creates a font.
std::unique_ptr<platform::NativeFont> CSystemFont::TakeRecent(const platform::FontRequest& request) {
  if (font_ && SameRequest(request_, request)) return std::move(font_);
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (!SameRequest(it->request, request)) continue;
    std::unique_ptr<platform::NativeFont> font = std::move(it->font);
    recent_.erase(it);
    return font;
  }
  return nullptr;
}

bool CSystemFont::Open(const std::string& face, int32_t /*charset*/, uint8_t size, bool bold, bool italic,
                       bool monochrome) {
  platform::FontRequest request;
  // The face name is converted from the font's encoding to UTF-8 for the system's family name.
  platform::ConvertCharset(face, platform::CharsetKindName(encoding_), "UTF-8", request.family);
  request.height = size;
  request.weight = bold ? 700 : 400;
  request.italic = italic;
  // Taken before the current font is shelved, so reopening the same request reuses font_ itself
  // and leaves it null here.
  std::unique_ptr<platform::NativeFont> font = TakeRecent(request);
  // Still set only when TakeRecent did not take it: the previous font goes to the front of
  // recent_.
  if (font_) {
    recent_.insert(recent_.begin(), Recent{request_, std::move(font_)});
    if (recent_.size() > kRecentFonts) recent_.pop_back();
  }
  // Must follow the shelving, since Close resets font_.
  Close();
  size_ = size;
  monochrome_ = monochrome;
  request_ = request;
  // Opening size 24, then 12, then 24 again takes the first font back out of recent_ and shelves
  // the second.
  font_ = font ? std::move(font) : platform::NativeFont::Create(request);
  // True is failure; the metrics stay at 0 from Close and buffer_ stays empty.
  if (!font_) return true;

  const platform::FontMetrics& metrics = font_->GetMetrics();
  ascent_ = metrics.ascent;
  // The system counts line positions upwards from the baseline; the cell counts rows
  // down from its top.
  strikeoutSize_ = metrics.strikeoutSize;
  // An ascent of 20 and a strikeout 7 above the baseline give row 13 from the top.
  strikeoutPosition_ = ascent_ - metrics.strikeoutPosition;
  underscoreSize_ = metrics.underscoreSize;
  underscorePosition_ = ascent_ - metrics.underscorePosition;
  halfWidth_ = metrics.averageCharWidth;
  // Full width is taken as twice the average width and is used for the full-width space.
  fullWidth_ = halfWidth_ * 2;
  // Room for size x size x 2 bytes, which is 4608 bytes at size 48.
  buffer_.resize(static_cast<size_t>(size) * size * 2);
  return false;
}

bool CSystemFont::GetGlyph(uint16_t code, CGlyph& glyph) {
  if (!font_) return true;
  uint32_t character = 0;
  // Encoding 0 converts the code to UTF-16 through the platform, and encoding 2 uses the code as
  // the character. Any other encoding fails.
  if (encoding_ == 0) {
    character = platform::CharacterCodeToUtf16(0, code);
  } else if (encoding_ == 2) {
    character = code;
  } else {
    return true;
  }

  platform::GlyphMetrics metrics;
  const platform::GlyphFormat format =
      monochrome_ ? platform::GlyphFormat::kMonochrome : platform::GlyphFormat::kGray65;
  const int64_t bytes =
      character ? font_->GetGlyphOutline(character, format, metrics, buffer_.data(), buffer_.size()) : -1;
  // Zero or negative bytes means no ink or an error. Only the two spaces still give a glyph: a
  // blank cell of half or full width.
  if (bytes <= 0) {
    if (code == 0x20) {
      MakeBlank(halfWidth_, glyph);
    } else if (IsFullWidthSpace(code)) {
      MakeBlank(fullWidth_, glyph);
    } else {
      return true;
    }
    // Fails when MakeBlank leaves an empty cell, for example when the average width is 0.
    return glyph.cellWidth <= 0 || glyph.cellHeight <= 0;
  }

  CGlyph made;
  made.bitmap = buffer_.data();
  made.bytesPerPixel = 1;
  made.cellWidth = metrics.cellIncX;
  made.cellHeight = size_;
  // Negative origins are clamped to 0 so that the bitmap never starts left of or above the cell.
  // The system's y is measured up from the baseline: ascent 20 and origin 15 give y 5.
  made.x = std::max(0, metrics.originX);
  made.y = std::max(0, ascent_ - metrics.originY);
  made.width = metrics.blackBoxX;
  made.rows = metrics.blackBoxY;
  // Rows are padded to 4 bytes. A monochrome width of 10 gives ((10+31)/8)&~3 = 4 bytes, and a
  // gray width of 10 gives 13&~3 = 12.
  made.pitch = monochrome_ ? ((made.width + 31) / 8) & ~3 : (made.width + 3) & ~3;
  // The cell grows to hold any ink beyond the advance or below the font height.
  made.cellWidth = std::max(made.cellWidth, made.x + made.width);
  made.cellHeight = std::max(made.cellHeight, made.y + made.rows);
  // Gray levels 0 to 64 are multiplied by 4 and capped, so 64 becomes 255 rather than 256.
  if (!monochrome_) {
    for (int32_t j = 0; j < made.rows; ++j) {
      uint8_t* row = buffer_.data() + static_cast<size_t>(j) * made.pitch;
      for (int32_t i = 0; i < made.width; ++i) row[i] = static_cast<uint8_t>(std::min(255, row[i] * 4));
    }
  }
  if (made.cellWidth <= 0 || made.cellHeight <= 0) return true;
  glyph = made;
  return false;
}

}  // namespace velmora
