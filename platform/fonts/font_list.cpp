/*
 * Lists the installed font families through fontconfig, giving one FontFace per listed pattern
 * with its family name and three flags: outline format, fixed pitch and Japanese coverage.
 * SetFontFaceSource can put a given list in place of fontconfig, and ListFontFaces then returns
 * that list.
 */
#include "platform/fonts/font_list.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace velmora::platform {
namespace {

// Not owned: the caller keeps the vector alive while it is set, and null means fontconfig.
const std::vector<FontFace>* g_fakeFaces = nullptr;

bool IsOutlineFormat(const FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return false;
  const char* name = reinterpret_cast<const char*>(format);
  // Only the names "TrueType" and "CFF" count as outline, and any other format name does not.
  return std::strcmp(name, "TrueType") == 0 || std::strcmp(name, "CFF") == 0;
}

bool IsFixedPitch(const FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
  // A font with no spacing value counts as proportional.
  return spacing >= FC_DUAL;  // dual-width (CJK monospace), mono, character cell
}

bool CoversJapanese(const FcPattern* font) {
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch || !languages) return false;
  // Any answer but FcLangDifferentLang counts, so "ja" with another territory counts too.
  return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

std::vector<FontFace> ListInstalledFaces() {
  std::vector<FontFace> faces;
  FcPattern* pattern = FcPatternCreate();
  // The empty pattern matches every font, and only these four properties are fetched.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SPACING, FC_LANG, nullptr);
  FcFontSet* fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      const FcPattern* font = fonts->fonts[i];
      FcChar8* family = nullptr;
      // Fonts without a family name, or with an empty one, are skipped; only the first family name
      // is used.
      if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family) continue;
      FontFace face;
      face.family = reinterpret_cast<const char*>(family);
      face.outline = IsOutlineFormat(font);
      face.fixedPitch = IsFixedPitch(font);
      face.japanese = CoversJapanese(font);
      faces.push_back(std::move(face));
    }
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return faces;
}

}  // namespace

std::vector<FontFace> ListFontFaces() {
  // Either source is returned as a copy.
  return g_fakeFaces ? *g_fakeFaces : ListInstalledFaces();
}

void SetFontFaceSource(const std::vector<FontFace>* faces) {
  g_fakeFaces = faces;
}

}  // namespace velmora::platform
