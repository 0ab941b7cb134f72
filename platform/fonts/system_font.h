// Installed fonts by name: stands in for the GDI font service that system fonts use
// (CreateFont, the outline text metrics, GetGlyphOutline with its 1-bit and 65-level
// bitmaps).
//
// Offers a font made from a family name (UTF-8), a cell height in pixels, a weight and
// an italic flag; its metrics; and one glyph at a time as a bitmap whose rows start on
// 4-byte boundaries, with the glyph's box, origin and advance. Fontconfig chooses the
// face, asked for Japanese coverage ("ja") so that an unknown name still ends with a
// face that has kana and kanji. Names that scripts use most and that Linux does not
// have ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝" and their Latin
// spellings) map to installed Japanese faces (Noto CJK) through the alias file
// platform/fonts/font_aliases.conf, which is built into the program and loaded into a
// fontconfig configuration of the engine's own: the user's configuration is read, never
// changed. FreeType rasterises the outlines (light hinting), and makes bold and italic
// itself when the face has no such style, as the system does.
//
// Which metric of the Linux face stands for which Windows metric (pixels at the
// requested size; "units" are font units of the face):
// - The cell height (CreateFont's positive height, tmHeight) stands for the typographic
//   ascender minus descender (OS/2 sTypoAscender - sTypoDescender; hhea when the face
//   has no OS/2 table). Windows sizes by usWinAscent + usWinDescent, which for the
//   Japanese faces scripts name is exactly the em square, so "size 24" means ideographs
//   24 pixels tall. The stand-ins' win metrics reach 1.45 em (they are made for line
//   spacing) and would shrink the ideographs by a third, while their typographic
//   ascender and descender span the em with the ideographic baseline, as the named
//   faces do.
// - tmAscent: the typographic ascender (same table), rounded; tmDescent is the rest of
//   the cell, so ascent + descent is the cell height as on Windows.
// - tmAveCharWidth: the advance of "x", which is how Windows defines the average width
//   (half the em in the Japanese faces); OS/2 xAvgCharWidth when the face has no "x",
//   half the cell when it has neither. (The OS/2 field itself averages every glyph in
//   newer CJK faces and would give a full-width value.)
// - otmsStrikeoutSize and otmsStrikeoutPosition: OS/2 yStrikeoutSize and
//   yStrikeoutPosition, the same fields Windows reads; otmsUnderscoreSize and
//   otmsUnderscorePosition: post underlineThickness and underlinePosition, likewise.
//   Positions count upwards from the baseline (negative below it); sizes are at least
//   one pixel. A face without these tables gets a twentieth of the cell as thickness,
//   the strikeout at a quarter and the underline a tenth of the cell below the baseline.
// - gmBlackBoxX/Y, gmptGlyphOrigin, gmCellIncX: the rendered bitmap's width and rows,
//   its left and top (top counted upwards from the baseline) and the hinted advance,
//   rounded to pixels.
// - Gray bitmaps carry 65 levels (0 to 64) as Windows' 8-bit gray format does: the
//   255-level coverage v becomes (v x 64 + 127) / 255.
//
// Fonts made on the same face file share the face. A face no font has drawn a glyph
// with for two seconds is closed when the game loop calls CloseIdleFontFaces, and opens
// again at the next glyph: a waiting game does not keep a CJK face's tables, megabytes
// of them, for glyphs it already holds.
//
// Does not: use the charset argument (fontconfig is always asked for Japanese), offer
// vertical-writing faces, link in other faces for characters the chosen face lacks (they
// fail, as characters that cannot be outlined do), or use a face without outlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora::platform {

struct FontRequest {
  std::string family;    // UTF-8; empty asks for the default Japanese face
  int32_t height = 0;    // cell height in pixels, 1 or more
  int32_t weight = 400;  // 100 to 900: 400 regular, 700 bold
  bool italic = false;
};

// Pixels; positions count upwards from the baseline.
struct FontMetrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t averageCharWidth = 0;
  int32_t strikeoutSize = 0;
  int32_t strikeoutPosition = 0;
  int32_t underscoreSize = 0;
  int32_t underscorePosition = 0;
};

struct GlyphMetrics {
  int32_t blackBoxX = 0;  // bitmap width
  int32_t blackBoxY = 0;  // bitmap rows
  int32_t originX = 0;    // left of the bitmap from the pen position
  int32_t originY = 0;    // top of the bitmap above the baseline
  int32_t cellIncX = 0;   // advance
};

enum class GlyphFormat {
  kMonochrome,  // 1 bit per pixel, most significant bit first
  kGray65,      // 1 byte per pixel, 0 to 64
};

class NativeFont {
 public:
  // Null when no installed face with outlines can serve the request or the height is
  // not positive.
  static std::unique_ptr<NativeFont> Create(const FontRequest& request);
  ~NativeFont();
  NativeFont(const NativeFont&) = delete;
  NativeFont& operator=(const NativeFont&) = delete;

  const FontMetrics& GetMetrics() const;
  // The family of the face fontconfig chose (UTF-8), its file and its index there.
  const std::string& GetFaceName() const;
  const std::string& GetFilePath() const;
  int32_t GetFaceIndex() const;

  // Renders one character (a UTF-16 unit or any Unicode code point) into `buffer`, rows
  // of (width + 3) & ~3 bytes for kGray65 and ((width + 31) / 32) x 4 bytes for
  // kMonochrome. Returns the bytes the bitmap takes (0 for a glyph without ink, such as
  // a space; `metrics` is then still set), or -1 when the face lacks the character,
  // FreeType fails, or the bitmap does not fit `size` bytes. A null buffer only
  // measures.
  int64_t GetGlyphOutline(uint32_t character, GlyphFormat format, GlyphMetrics& metrics, uint8_t* buffer,
                          size_t size);

 private:
  struct Impl;
  explicit NativeFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Closes the faces no font has drawn a glyph with for two seconds and hands the memory
// they held back to the system. Cheap when there is nothing to close: the game loop
// calls it every frame. Game thread only, as fonts are.
void CloseIdleFontFaces();

}  // namespace velmora::platform
