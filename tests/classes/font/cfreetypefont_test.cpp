#include "classes/font/cfreetypefont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/font_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class CFreeTypeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = test::NotoSansCjkPath();
    if (path_.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  }

  std::string path_;
  test::CountingFileFactory factory_;
};

// FreeType's own rendering of the same character: the font must report exactly it.
struct Reference {
  std::vector<uint8_t> bitmap;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t advance = 0;
  int32_t ascent = 0;
};

Reference RenderWithFreeType(const std::string& path, int32_t size, uint32_t character) {
  Reference out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  request.height = size * 64;
  EXPECT_EQ(FT_Request_Size(face, &request), 0);
  EXPECT_EQ(FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  out.width = static_cast<int32_t>(bitmap.width);
  out.rows = static_cast<int32_t>(bitmap.rows);
  for (int32_t row = 0; row < out.rows; ++row)
    out.bitmap.insert(out.bitmap.end(), bitmap.buffer + row * bitmap.pitch,
                      bitmap.buffer + row * bitmap.pitch + out.width);
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  out.advance = static_cast<int32_t>(face->glyph->advance.x >> 6);
  out.ascent = static_cast<int32_t>(static_cast<int64_t>(face->ascender) * face->size->metrics.y_ppem /
                                    face->units_per_EM);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

TEST_F(CFreeTypeFontTest, GlyphsAreFreeTypesOwnAndInsideTheirCell) {
  CFreeTypeFont font(&factory_);
  ASSERT_FALSE(font.Open(path_, 0x80, 24, false, false, false));
  EXPECT_EQ(font.GetSize(), 24);
  EXPECT_EQ(font.GetUnderscoreSize(), 0);  // no line metrics: no underline or strikeout
  EXPECT_EQ(font.GetStrikeoutSize(), 0);
  struct Case {
    int32_t encoding;
    uint16_t code;
    uint32_t character;
  };
  const Case cases[] = {{0, 0x82A0, 0x3042},                     // あ from Shift_JIS
                        {0, 0x41, 0x41},     {0, 0xB1, 0xFF71},  // half-width ｱ
                        {1, 0xA4A2, 0x3042},                     // EUC-JP
                        {2, 0x6F22, 0x6F22},                     // UTF-16 unit as it is
                        {2, 0x67, 0x67},     {0, 0x889F, 0x4E9C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    font.SetEncoding(c.encoding);
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(c.code, glyph));
    const Reference expected = RenderWithFreeType(path_, 24, c.character);
    EXPECT_EQ(glyph.width, expected.width);
    EXPECT_EQ(glyph.rows, expected.rows);
    EXPECT_EQ(test::GlyphBitmap(glyph), expected.bitmap);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_EQ(glyph.x, std::max(0, expected.left));
    EXPECT_EQ(glyph.y, std::max(0, expected.ascent - expected.top));
    EXPECT_EQ(glyph.cellWidth, std::max(expected.advance, glyph.x + glyph.width));
    EXPECT_EQ(glyph.cellHeight, std::max(24, glyph.y + glyph.rows));
    EXPECT_LE(glyph.x + glyph.width, glyph.cellWidth);
    EXPECT_LE(glyph.y + glyph.rows, glyph.cellHeight);
    EXPECT_GT(glyph.width, 0);
  }
  // "g" reaches below the baseline: at a small size its cell grows downwards.
  ASSERT_FALSE(font.Open(path_, 0x80, 9, false, false, false));
  font.SetEncoding(0);
  CFont::CGlyph descender;
  ASSERT_FALSE(font.GetGlyph('g', descender));
  EXPECT_EQ(descender.cellHeight, std::max(9, descender.y + descender.rows));
}

TEST_F(CFreeTypeFontTest, FontsOfOnePathShareTheirBytes) {
  CFreeTypeFont first(&factory_);
  ASSERT_FALSE(first.Open(path_, 0x80, 24, false, false, false));
  EXPECT_EQ(factory_.opens, 1);
  {
    CFreeTypeFont second(&factory_);
    ASSERT_FALSE(second.Open(path_, 0x80, 16, true, true, false));
    EXPECT_EQ(factory_.opens, 1);  // nothing read from the file system
    ASSERT_FALSE(first.Open(path_, 0x80, 32, false, false, false));
    EXPECT_EQ(factory_.opens, 1);
    CFont::CGlyph glyph;
    EXPECT_FALSE(second.GetGlyph(0x41, glyph));
  }
  // The sharer is gone; the first font keeps its bytes and its face.
  CFont::CGlyph glyph;
  ASSERT_FALSE(first.GetGlyph(0x41, glyph));
  EXPECT_GT(glyph.width, 0);
}

// The face reads the font's bytes in place: switching one font to another file, or
// failing to open one, never leaves a face over bytes that were let go.
TEST_F(CFreeTypeFontTest, AFaceNeverOutlivesItsBytes) {
  test::TempDir dir;
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dir.Write("copy.ttc", bytes);
  dir.Write("broken.ttf", "not a font at all");

  CFreeTypeFont user(&factory_);
  CFreeTypeFont switcher(&factory_);
  ASSERT_FALSE(switcher.Open(path_, 0x80, 24, false, false, false));
  ASSERT_FALSE(user.Open(path_, 0x80, 24, false, false, false));  // shares the switcher's bytes
  ASSERT_FALSE(switcher.Open(dir.Native("copy.ttc"), 0x80, 24, false, false, false));
  CFont::CGlyph glyph;
  EXPECT_FALSE(user.GetGlyph(0x82A0, glyph));
  const std::vector<uint8_t> before = test::GlyphBitmap(glyph);

  EXPECT_TRUE(switcher.Open(dir.Native("missing.ttf"), 0x80, 24, false, false, false));
  EXPECT_FALSE(switcher.GetGlyph(0x82A0, glyph));  // the previous face stays
  EXPECT_EQ(test::GlyphBitmap(glyph), before);

  EXPECT_TRUE(switcher.Open(dir.Native("broken.ttf"), 0x80, 24, false, false, false));
  EXPECT_TRUE(switcher.GetGlyph(0x82A0, glyph));  // no face now
  ASSERT_FALSE(user.GetGlyph(0x82A0, glyph));
  EXPECT_EQ(test::GlyphBitmap(glyph), before);
}

// A font file with its middle overwritten: the face opens from its intact tables, but
// the outlines of many glyphs no longer parse. Their load fails, and so does the glyph.
TEST_F(CFreeTypeFontTest, AGlyphFreeTypeCannotLoadFails) {
  test::TempDir dir;
  std::ifstream in(path_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fill(bytes.begin() + bytes.size() * 3 / 10, bytes.begin() + bytes.size() * 7 / 10, '\xFF');
  dir.Write("damaged.ttc", bytes);
  CFreeTypeFont font(&factory_);
  ASSERT_FALSE(font.Open(dir.Native("damaged.ttc"), 0x80, 24, false, false, false));
  font.SetEncoding(2);
  int failed = 0;
  for (uint16_t code = 0x4E00; code < 0x9FA0; code += 37) {
    CFont::CGlyph glyph;
    if (font.GetGlyph(code, glyph)) {
      ++failed;
    } else {
      EXPECT_LE(glyph.x + glyph.width, glyph.cellWidth);
      EXPECT_LE(glyph.y + glyph.rows, glyph.cellHeight);
    }
  }
  EXPECT_GT(failed, 0);
}

TEST_F(CFreeTypeFontTest, RefusesMonochromeAndFilesItCannotRead) {
  CFreeTypeFont font(&factory_);
  CFont::CGlyph glyph;
  EXPECT_TRUE(font.GetGlyph(0x41, glyph));  // nothing open yet
  EXPECT_TRUE(font.Open(path_, 0x80, 24, false, false, true));
  EXPECT_TRUE(font.Open("ＭＳ ゴシック", 0x80, 24, false, false, false));
  EXPECT_EQ(factory_.opens, 0);
  CFreeTypeFont noFactory(nullptr);
  EXPECT_TRUE(noFactory.Open(path_, 0x80, 24, false, false, false));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Text with ruby asks for two sizes in turn: each gives what a font opened at that
// size alone gives, without reading the file again.
TEST_F(CFreeTypeFontTest, SizesTakenInTurnDrawAsFreshFonts) {
  CFreeTypeFont font(&factory_);
  for (const uint8_t size : {24, 12, 24, 12}) {
    ASSERT_FALSE(font.Open(path_, 0x80, size, false, false, false));
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(0x82A0, glyph));
    CFreeTypeFont fresh(&factory_);
    ASSERT_FALSE(fresh.Open(path_, 0x80, size, false, false, false));
    CFont::CGlyph expected;
    ASSERT_FALSE(fresh.GetGlyph(0x82A0, expected));
    EXPECT_EQ(font.GetSize(), size);
    EXPECT_EQ(glyph.cellWidth, expected.cellWidth);
    EXPECT_EQ(glyph.y, expected.y);
    EXPECT_EQ(test::GlyphBitmap(glyph), test::GlyphBitmap(expected));
  }
  EXPECT_EQ(factory_.opens, 1);
}

}  // namespace
}  // namespace velmora
