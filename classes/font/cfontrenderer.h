// Turns character codes into styled glyph images for one message layer.
//
// The renderer holds the layer's fonts in the order they are tried (a font file, a
// pre-rendered font, a system font), turns text in the layer's encoding into 16-bit
// character codes, and draws each requested glyph with its shadow, outline, underline
// and strikeout into a cell of a shared 512 x 512 atlas page made by the active
// back-end's surface factory. Drawn glyphs live in a cache shared by every renderer of
// the process, so a glyph of one face, size, style, code and colours is drawn once and
// then shared by every message layer.
//
// The cache is bounded: when its pages pass kGlyphCacheLimitBytes, whole pages are
// dropped, least recently used first (never a page that an atlas is still filling).
// Glyphs already handed out keep their page alive, so nothing drawn changes; a dropped
// glyph is drawn again when it is next asked for. Up to two dropped pages that nothing
// else holds are kept to be cleared and filled again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/font/cfont.h"
#include "classes/geometry/crect.h"
#include "classes/graphics/isurface.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora {

class CFontRenderer {
 public:
  // A glyph: the atlas page and the rectangle of the glyph's cell in it. Empty when
  // nothing is to be drawn. Copies share the page.
  class CClippedSurface {
   public:
    CClippedSurface() = default;
    CClippedSurface(std::shared_ptr<ISurface> surface, const CRect& rect)
        : surface_(std::move(surface)), rect_(rect) {}
    virtual ~CClippedSurface() = default;
    CClippedSurface(const CClippedSurface&) = default;
    CClippedSurface& operator=(const CClippedSurface&) = default;

    const std::shared_ptr<ISurface>& GetSurface() const { return surface_; }
    const CRect& GetRect() const { return rect_; }
    bool IsEmpty() const { return !surface_; }

   private:
    std::shared_ptr<ISurface> surface_;
    CRect rect_;
  };

  class CAtlas;

  // What makes two glyph requests the same glyph. The encoding and the kind of font
  // are not part of it.
  struct CGlyphKey {
    std::shared_ptr<const std::string> face;  // never null; shared by the keys of one SetFont
    size_t faceHash = 0;                      // std::hash of the face, worked out once per SetFont
    uint32_t textColour = 0;
    uint32_t shadowColour = 0;
    uint32_t outlineColour = 0;
    uint32_t packed = 0;  // style flags << 24 | size << 16 | character code

    bool operator==(const CGlyphKey& other) const {
      return packed == other.packed && textColour == other.textColour && shadowColour == other.shadowColour &&
             outlineColour == other.outlineColour && faceHash == other.faceHash &&
             (face == other.face || *face == *other.face);
    }
  };

  // The style flags of the glyph key.
  enum STYLE : uint8_t {
    STYLE_BOLD = 0x01,
    STYLE_ITALIC = 0x02,
    STYLE_UNDERLINE = 0x04,
    STYLE_STRIKEOUT = 0x08,
    STYLE_SHADOW = 0x10,
    STYLE_OUTLINE = 0x20,
    STYLE_MONOCHROME = 0x40,
  };

  static constexpr int32_t kPageSize = 512;
  // The bytes of atlas pages (and of the rare cells larger than a page) that the glyph
  // cache keeps: 64 pages of 512 x 512 x 4 bytes, room for some 25 000 glyphs at 24
  // pixels, more than the characters a long game shows in one text style.
  static constexpr int64_t kGlyphCacheLimitBytes = int64_t{64} << 20;

  struct CCacheStatistics {
    size_t glyphs = 0;  // cached glyphs
    size_t pages = 0;   // pages (and large cells) holding them
    int64_t bytes = 0;  // their pixel bytes
  };
  static CCacheStatistics GetCacheStatistics();
  // Drops the cached glyphs drawn on surfaces of `factory`, so that none outlives the
  // back-end that made it (glyphs handed out stay with their holders).
  static void ReleaseCachedGlyphs(const ISurfaceFactory& factory);

  // `surfaceFactory` (not owned) makes the atlas pages; it must outlive the renderer.
  CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts, ISurfaceFactory* surfaceFactory);
  virtual ~CFontRenderer();
  CFontRenderer(const CFontRenderer&) = delete;
  CFontRenderer& operator=(const CFontRenderer&) = delete;

  virtual int32_t GetEncoding() const { return encoding_; }
  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8; given to every font as well.
  virtual void SetEncoding(int32_t encoding);

  // Opens the face with the first font of the list that can; true when none can (the
  // previous font stays current, while face, size and flags take the new values).
  bool SetFont(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic, bool underline,
               bool strikeout, bool monochrome);
  void SetShadow(bool shadow) { SetFlag(STYLE_SHADOW, shadow); }
  void SetOutline(bool outline) { SetFlag(STYLE_OUTLINE, outline); }

  std::string GetFaceName() const { return *faceName_; }
  uint8_t GetSize() const { return size_; }
  bool IsBold() const { return flags_ & STYLE_BOLD; }
  bool IsItalic() const { return flags_ & STYLE_ITALIC; }
  bool IsUnderline() const { return flags_ & STYLE_UNDERLINE; }
  bool IsStrikeout() const { return flags_ & STYLE_STRIKEOUT; }

  // The code of the character at the start of `text` (zero-terminated) in the
  // renderer's encoding: lead x 256 + trail for a double-byte character, a single
  // byte's value, or the first UTF-16 unit of a UTF-8 character (U+FFFD for a broken
  // sequence); 0 at the end of the text.
  uint16_t GetCharCode(const char* text) const;

  // The glyph of `code` in the current font and style with colours 0x00RRGGBB; empty
  // when there is no current font, the code is 0, or the font cannot deliver it.
  CClippedSurface GetGlyph(uint16_t code, uint32_t textColour, uint32_t shadowColour, uint32_t outlineColour);

 private:
  void SetFlag(uint8_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  CClippedSurface Render(const CGlyphKey& key, uint16_t code);

  std::vector<std::shared_ptr<CFont>> fonts_;
  ISurfaceFactory* surfaceFactory_;
  std::shared_ptr<CFont> currentFont_;
  int32_t encoding_ = 0;
  std::shared_ptr<const std::string> faceName_;
  size_t faceHash_ = 0;
  uint8_t size_ = 0;
  uint8_t flags_ = 0;
};

}  // namespace velmora
