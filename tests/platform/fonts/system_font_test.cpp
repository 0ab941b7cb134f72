#include "platform/fonts/system_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock/clock.h"

namespace velmora::platform {
namespace {

std::unique_ptr<NativeFont> MakeFont(const std::string& family, int32_t height, int32_t weight = 400,
                                     bool italic = false) {
  FontRequest request;
  request.family = family;
  request.height = height;
  request.weight = weight;
  request.italic = italic;
  return NativeFont::Create(request);
}

struct Rendered {
  int64_t bytes = 0;
  GlyphMetrics metrics;
  std::vector<uint8_t> bitmap;
  int64_t Ink() const {
    int64_t sum = 0;
    for (uint8_t v : bitmap) sum += v;
    return sum;
  }
};

Rendered Render(NativeFont& font, uint32_t character, GlyphFormat format = GlyphFormat::kGray65) {
  Rendered out;
  out.bitmap.resize(64 * 64 * 2);
  out.bytes = font.GetGlyphOutline(character, format, out.metrics, out.bitmap.data(), out.bitmap.size());
  out.bitmap.resize(out.bytes > 0 ? static_cast<size_t>(out.bytes) : 0);
  return out;
}

// A face is read from its file as FreeType asks, never mapped whole: a CJK file's
// mapping would make megabytes resident around the few tables read.
TEST(NativeFont, ReadsItsFileWithoutMappingIt) {
  auto font = MakeFont("ＭＳ ゴシック", 24);
  ASSERT_NE(font, nullptr);
  EXPECT_GT(Render(*font, 0x3042).Ink(), 0);  // あ
  EXPECT_GT(Render(*font, 'A').Ink(), 0);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) EXPECT_EQ(line.find(font->GetFilePath()), std::string::npos) << line;
}

int OpenDescriptorsOf(const std::string& path) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code readError;
    if (std::filesystem::read_symlink(entry.path(), readError) == path) ++count;
  }
  return count;
}

// A face no font has drawn with for two seconds closes (its file too) and opens again
// at the next glyph; every font on it, of any size, draws as before, and a font made or
// dropped while its face is closed is sound.
TEST(NativeFont, AnIdleFaceClosesAndOpensAgainForTheNextGlyph) {
  ScopedFakeClock clock;
  clock.Advance(2000);
  CloseIdleFontFaces();  // the faces earlier tests left open
  auto large = MakeFont("Noto Sans CJK JP", 24);
  auto small = MakeFont("Noto Sans CJK JP", 12);
  auto dropped = MakeFont("Noto Sans CJK JP", 16);
  ASSERT_TRUE(large && small && dropped);
  const std::string path = large->GetFilePath();
  const Rendered largeBefore = Render(*large, 0x6C38);  // 永
  const Rendered smallBefore = Render(*small, 0x3042);  // あ
  ASSERT_GT(largeBefore.Ink(), 0);
  EXPECT_EQ(OpenDescriptorsOf(path), 1);

  clock.Advance(1999);
  CloseIdleFontFaces();
  EXPECT_EQ(OpenDescriptorsOf(path), 1);
  clock.Advance(1);
  CloseIdleFontFaces();
  EXPECT_EQ(OpenDescriptorsOf(path), 0);
  dropped.reset();

  for (auto [font, character, before] : {std::make_tuple(large.get(), 0x6C38u, &largeBefore),
                                         std::make_tuple(small.get(), 0x3042u, &smallBefore)}) {
    const Rendered after = Render(*font, character);
    EXPECT_EQ(after.bytes, before->bytes);
    EXPECT_EQ(after.metrics.cellIncX, before->metrics.cellIncX);
    EXPECT_EQ(after.metrics.originY, before->metrics.originY);
    EXPECT_EQ(after.bitmap, before->bitmap);
  }
  EXPECT_EQ(OpenDescriptorsOf(path), 1);

  clock.Advance(2000);
  CloseIdleFontFaces();
  auto made = MakeFont("Noto Sans CJK JP", 24);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Render(*made, 0x6C38).bitmap, largeBefore.bitmap);
}

// The names scripts use most map to installed Japanese faces through the engine's own
// alias file; an unknown name still ends with a face that covers Japanese.
TEST(NativeFont, MapsTheJapaneseDefaultNamesToInstalledJapaneseFaces) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"}, {"MS Gothic", "Noto Sans Mono CJK JP"},
      {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},    {"MS UI Gothic", "Noto Sans CJK JP"},
      {"ＭＳ 明朝", "Noto Serif CJK JP"},         {"ＭＳ Ｐ明朝", "Noto Serif CJK JP"},
  };
  for (const Case& c : cases) {
    auto font = MakeFont(c.name, 24);
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_EQ(font->GetFaceName(), c.family) << c.name;
  }
  for (const char* unknown : {"No Such Face Anywhere", ""}) {
    auto font = MakeFont(unknown, 24);
    ASSERT_NE(font, nullptr);
    // A character the face lacks fails, so ink for あ is the face's own kana.
    EXPECT_GT(Render(*font, 0x3042).bytes, 0) << font->GetFaceName();
    EXPECT_EQ(Render(*font, 0x10FFFD).bytes, -1);  // a private-use point no face draws
  }
}

TEST(NativeFont, MetricsFollowTheCellHeight) {
  auto font = MakeFont("Noto Sans CJK JP", 24);
  ASSERT_NE(font, nullptr);
  const FontMetrics& metrics = font->GetMetrics();
  EXPECT_EQ(metrics.height, 24);
  EXPECT_EQ(metrics.ascent + metrics.descent, 24);
  EXPECT_EQ(metrics.ascent, 21);  // the typographic ascender, 880 of 1000 units
  EXPECT_EQ(metrics.averageCharWidth, Render(*font, 'x').metrics.cellIncX);
  EXPECT_GT(metrics.strikeoutPosition, 0);   // above the baseline
  EXPECT_LT(metrics.underscorePosition, 0);  // below it
  EXPECT_GE(metrics.strikeoutSize, 1);
  EXPECT_GE(metrics.underscoreSize, 1);

  // An ideograph fills the em: as tall as the cell, within the hinting's pixel.
  const Rendered ideograph = Render(*font, 0x6C38);  // 永
  EXPECT_EQ(ideograph.metrics.cellIncX, 24);
  EXPECT_NEAR(ideograph.metrics.blackBoxY, 22, 2);

  EXPECT_EQ(MakeFont("Noto Sans CJK JP", 0), nullptr);
  EXPECT_EQ(MakeFont("Noto Sans CJK JP", -3), nullptr);
}

// The outline the seam renders is FreeType's own rendering of the face it chose, at the
// em size that the cell height gives, with the levels scaled to 0..64.
TEST(NativeFont, GlyphsAgreeWithFreeTypeRenderingTheSameFace) {
  auto font = MakeFont("Noto Sans CJK JP", 32);
  ASSERT_NE(font, nullptr);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, font->GetFilePath().c_str(), font->GetFaceIndex(), &face), 0);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  const double em = 32.0 * face->units_per_EM / (os2->sTypoAscender - os2->sTypoDescender);
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = std::lround(em * 64);
  ASSERT_EQ(FT_Request_Size(face, &request), 0);

  for (uint32_t character : {0x41u, 0x67u, 0x3042u, 0x6F22u}) {
    SCOPED_TRACE(character);
    ASSERT_EQ(FT_Load_Char(face, character, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER), 0);
    const FT_Bitmap& expected = face->glyph->bitmap;
    const Rendered rendered = Render(*font, character);
    EXPECT_EQ(rendered.metrics.blackBoxX, static_cast<int32_t>(expected.width));
    EXPECT_EQ(rendered.metrics.blackBoxY, static_cast<int32_t>(expected.rows));
    EXPECT_EQ(rendered.metrics.originX, face->glyph->bitmap_left);
    EXPECT_EQ(rendered.metrics.originY, face->glyph->bitmap_top);
    EXPECT_EQ(rendered.metrics.cellIncX, (face->glyph->advance.x + 32) >> 6);
    const size_t pitch = (expected.width + 3) / 4 * 4;
    ASSERT_EQ(rendered.bytes, static_cast<int64_t>(pitch * expected.rows));
    for (unsigned row = 0; row < expected.rows; ++row) {
      for (unsigned column = 0; column < pitch; ++column) {
        const int level =
            column < expected.width ? (expected.buffer[row * expected.pitch + column] * 64 + 127) / 255 : 0;
        ASSERT_EQ(rendered.bitmap[row * pitch + column], level) << "row " << row << " column " << column;
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(NativeFont, BitmapsHaveTheSystemLayouts) {
  auto font = MakeFont("Noto Sans CJK JP", 20);
  ASSERT_NE(font, nullptr);
  const Rendered gray = Render(*font, 0x3093);  // ん
  ASSERT_GT(gray.bytes, 0);
  EXPECT_EQ(gray.bytes, ((gray.metrics.blackBoxX + 3) / 4 * 4) * gray.metrics.blackBoxY);
  uint8_t highest = 0;
  for (uint8_t level : gray.bitmap) highest = std::max(highest, level);
  EXPECT_EQ(highest, 64);  // 65 levels, the solid stem at the top one

  const Rendered mono = Render(*font, 0x3093, GlyphFormat::kMonochrome);
  ASSERT_GT(mono.bytes, 0);
  const int32_t monoPitch = (mono.metrics.blackBoxX + 31) / 32 * 4;
  EXPECT_EQ(mono.bytes, monoPitch * mono.metrics.blackBoxY);
  // Bits past the width are clear in every row.
  for (int32_t row = 0; row < mono.metrics.blackBoxY; ++row) {
    for (int32_t bit = mono.metrics.blackBoxX; bit < monoPitch * 8; ++bit)
      ASSERT_FALSE(mono.bitmap[row * monoPitch + bit / 8] & (0x80 >> (bit % 8)));
  }

  GlyphMetrics metrics;
  EXPECT_EQ(font->GetGlyphOutline(0x3093, GlyphFormat::kGray65, metrics, nullptr, 0), gray.bytes);
  std::vector<uint8_t> small(static_cast<size_t>(gray.bytes - 1));
  EXPECT_EQ(font->GetGlyphOutline(0x3093, GlyphFormat::kGray65, metrics, small.data(), small.size()), -1);

  const Rendered space = Render(*font, 0x20);
  EXPECT_EQ(space.bytes, 0);
  EXPECT_GT(space.metrics.cellIncX, 0);
}

TEST(NativeFont, BoldIsHeavierAndItalicLeans) {
  auto regular = MakeFont("Noto Sans CJK JP", 24);
  auto bold = MakeFont("Noto Sans CJK JP", 24, 700);
  auto italic = MakeFont("Noto Sans CJK JP", 24, 400, true);
  ASSERT_TRUE(regular && bold && italic);
  for (uint32_t character : {0x48u, 0x3042u, 0x6F22u}) {  // H, あ, 漢
    const Rendered plain = Render(*regular, character);
    EXPECT_GT(Render(*bold, character).Ink(), plain.Ink() * 11 / 10) << character;
    const Rendered leaning = Render(*italic, character);
    EXPECT_GT(leaning.metrics.blackBoxX, plain.metrics.blackBoxX) << character;  // sheared wider
  }
}

}  // namespace
}  // namespace velmora::platform
