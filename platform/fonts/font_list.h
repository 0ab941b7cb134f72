// Installed fonts: stands in for the GDI font-family enumeration.
//
// Offers every font that fontconfig lists (FcFontList), in fontconfig's order, with
// the properties the engine filters on: the first family name (UTF-8), whether its
// outlines are TrueType or CFF, whether its spacing is fixed (mono, dual-width or
// character cell) and whether it covers the Japanese language ("ja"), which stands in
// for the Shift_JIS character set. A family appears once per distinct set of these
// properties; callers keep each name once. Tests may put a fixed list in place.
// Does not: report vertical-writing faces (Linux has no "@" faces) or Windows
// character sets other than that Japanese coverage.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::platform {

struct FontFace {
  std::string family;       // UTF-8
  bool outline = false;     // TrueType or CFF outlines
  bool fixedPitch = false;  // every glyph one or two cells wide
  bool japanese = false;    // covers the "ja" language
};

std::vector<FontFace> ListFontFaces();

// Replaces the installed fonts by `faces` (nullptr puts them back). The caller keeps
// the list alive.
void SetFontFaceSource(const std::vector<FontFace>* faces);

// Holds a fixed font list in place for the lifetime of the object.
class ScopedFakeFontFaces {
 public:
  explicit ScopedFakeFontFaces(std::vector<FontFace> faces) : faces_(std::move(faces)) {
    SetFontFaceSource(&faces_);
  }
  ~ScopedFakeFontFaces() { SetFontFaceSource(nullptr); }
  ScopedFakeFontFaces(const ScopedFakeFontFaces&) = delete;
  ScopedFakeFontFaces& operator=(const ScopedFakeFontFaces&) = delete;

 private:
  std::vector<FontFace> faces_;
};

}  // namespace velmora::platform
