#include "classes/font/cfontrenderer.h"

#include <functional>
#include <vector>

#include "classes/font/cglyphcache.h"
#include "classes/font/styledglyph.h"
#include "classes/string/mbstring.h"

namespace velmora {
namespace {

// The first character of UTF-8 text as a UTF-16 unit (its high surrogate beyond the
// Basic Multilingual Plane); U+FFFD for a broken sequence.
uint16_t FirstUtf16Unit(const unsigned char* text) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return lead;
  int length = 0;
  uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0xFFFD;
    value = value << 6 | (text[i] & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value > 0xFFFF) return static_cast<uint16_t>(0xD800 + ((value - 0x10000) >> 10));
  return static_cast<uint16_t>(value);
}

}  // namespace

CFontRenderer::CCacheStatistics CFontRenderer::GetCacheStatistics() {
  return CGlyphCache::Get().Statistics();
}

void CFontRenderer::ReleaseCachedGlyphs(const ISurfaceFactory& factory) {
  CGlyphCache::Get().Release(factory);
}

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts, ISurfaceFactory* surfaceFactory)
    : fonts_(std::move(fonts)),
      surfaceFactory_(surfaceFactory),
      faceName_(std::make_shared<const std::string>()) {}

CFontRenderer::~CFontRenderer() = default;

void CFontRenderer::SetEncoding(int32_t encoding) {
  encoding_ = encoding;
  for (const std::shared_ptr<CFont>& font : fonts_)
    if (font) font->SetEncoding(encoding);
}

bool CFontRenderer::SetFont(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                            bool underline, bool strikeout, bool monochrome) {
  faceHash_ = std::hash<std::string>()(face);
  if (face != *faceName_) faceName_ = std::make_shared<const std::string>(face);
  size_ = size;
  SetFlag(STYLE_BOLD, bold);
  SetFlag(STYLE_ITALIC, italic);
  SetFlag(STYLE_UNDERLINE, underline);
  SetFlag(STYLE_STRIKEOUT, strikeout);
  SetFlag(STYLE_MONOCHROME, monochrome);
  for (const std::shared_ptr<CFont>& font : fonts_) {
    if (font && !font->Open(face, charset, size, bold, italic, monochrome)) {
      currentFont_ = font;
      return false;
    }
  }
  return true;
}

uint16_t CFontRenderer::GetCharCode(const char* text) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (!bytes || !bytes[0]) return 0;
  switch (encoding_) {
    case CHARSET_SHIFT_JIS:
    case CHARSET_EUC_JP:
      if (IsLeadByte(bytes[0], nullptr, encoding_)) return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
      return bytes[0];
    case CHARSET_UTF8:
      return FirstUtf16Unit(bytes);
    default:
      return 0;
  }
}

CFontRenderer::CClippedSurface CFontRenderer::GetGlyph(uint16_t code, uint32_t textColour,
                                                       uint32_t shadowColour, uint32_t outlineColour) {
  if (!currentFont_ || code == 0) return CClippedSurface();
  CGlyphKey key;
  key.face = faceName_;
  key.faceHash = faceHash_;
  key.textColour = textColour;
  key.shadowColour = shadowColour;
  key.outlineColour = outlineColour;
  key.packed = static_cast<uint32_t>(flags_) << 24 | static_cast<uint32_t>(size_) << 16 | code;
  CGlyphCache& cache = CGlyphCache::Get();
  auto [place, cached] = cache.Find(key);
  if (cached) return CGlyphCache::CellAt(place);
  CClippedSurface cell = Render(key, code);
  if (cell.IsEmpty()) {
    cache.Drop(place);
  } else {
    cache.Fill(place, cell, *surfaceFactory_);
  }
  return cell;
}

CFontRenderer::CClippedSurface CFontRenderer::Render(const CGlyphKey& key, uint16_t code) {
  CFont::CGlyph glyph;
  const bool monochrome = flags_ & STYLE_MONOCHROME;
  if (!surfaceFactory_ || currentFont_->GetGlyph(code, glyph) || !IsDrawableGlyph(glyph, monochrome))
    return CClippedSurface();

  CGlyphStyle style;
  style.shadow = flags_ & STYLE_SHADOW;
  style.outline = flags_ & STYLE_OUTLINE;
  style.underline = flags_ & STYLE_UNDERLINE;
  style.strikeout = flags_ & STYLE_STRIKEOUT;
  style.monochrome = monochrome;
  style.textColour = key.textColour;
  style.shadowColour = key.shadowColour;
  style.outlineColour = key.outlineColour;
  style.underscorePosition = currentFont_->GetUnderscorePosition();
  style.underscoreSize = currentFont_->GetUnderscoreSize();
  style.strikeoutPosition = currentFont_->GetStrikeoutPosition();
  style.strikeoutSize = currentFont_->GetStrikeoutSize();

  const int32_t width = StyledCellWidth(glyph, style);
  const int32_t height = StyledCellHeight(glyph, style);
  CClippedSurface cell = CGlyphCache::Get().Atlas(size_ >> 3).Allocate(width, height, *surfaceFactory_);
  if (cell.IsEmpty()) return cell;

  const bool blank = code == 0x20 || (code == 0x8140 && encoding_ == CHARSET_SHIFT_JIS) || code == 0x3000;
  if (!blank || style.underline || style.strikeout) {
    ISurface& page = *cell.GetSurface();
    const CRect& rect = cell.GetRect();
    page.Lock();
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    bool reachable = true;
    for (int32_t row = 0; row < height && reachable; ++row) {
      uint8_t* line = page.GetRow(rect.GetY() + row);
      reachable = line != nullptr;
      rows[row] = reachable ? line + static_cast<size_t>(rect.GetX()) * 4 : nullptr;
    }
    if (reachable) DrawStyledGlyph(glyph, style, rows.data());
    page.Unlock();
    if (!reachable) return CClippedSurface();
  }
  return cell;
}

}  // namespace velmora
