/*
 * These tests check ListFontFaces twice: once against the machine's installed fonts, which must
 * include Noto Sans CJK JP, and once against a fake list. The DejaVu families are checked only
 * when present. A ScopedFakeFontFaces replaces the whole list while it lives.
 */
#include "platform/fonts/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::platform {
namespace {

// Returns the first face whose family matches exactly, or null, so for a repeated family the
// earliest wins.
const FontFace* FindFace(const std::vector<FontFace>& faces, const std::string& family) {
  auto found =
      std::find_if(faces.begin(), faces.end(), [&](const FontFace& f) { return f.family == family; });
  return found == faces.end() ? nullptr : &*found;
}

// The machine's own fonts: the project installs the Noto CJK families.
TEST(FontList, ReportsTheInstalledFamiliesWithTheirProperties) {
  std::vector<FontFace> faces = ListFontFaces();
  ASSERT_FALSE(faces.empty());
  for (const FontFace& face : faces) EXPECT_FALSE(face.family.empty());

  const FontFace* japanese = FindFace(faces, "Noto Sans CJK JP");
  ASSERT_NE(japanese, nullptr);
  EXPECT_TRUE(japanese->outline);  // CFF
  EXPECT_TRUE(japanese->japanese);
  EXPECT_FALSE(japanese->fixedPitch);

  if (const FontFace* latin = FindFace(faces, "DejaVu Sans")) {
    EXPECT_FALSE(latin->japanese);
  }
  if (const FontFace* mono = FindFace(faces, "DejaVu Sans Mono")) {
    EXPECT_TRUE(mono->fixedPitch);
  }
}

TEST(FontList, AFakeListReplacesTheInstalledFonts) {
  {
    // The fake holds one face. Once it leaves scope, the installed fonts are listed again.
    ScopedFakeFontFaces fake({{"Only", true, true, false}});
    std::vector<FontFace> faces = ListFontFaces();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].family, "Only");
    EXPECT_TRUE(faces[0].fixedPitch);
  }
  EXPECT_NE(FindFace(ListFontFaces(), "Noto Sans CJK JP"), nullptr);
}

}  // namespace
}  // namespace velmora::platform
