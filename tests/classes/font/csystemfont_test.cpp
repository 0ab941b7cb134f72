/*
 * Tests CSystemFont against platform::NativeFont, the system's own rasteriser, by asking it for
 * the same family and height directly. The tests compare kana and kanji bitmaps, cell geometry,
 * line metrics converted to rows from the cell top, blank cells for spaces, bold weight,
 * monochrome bit layout and failure on an impossible size. Shift_JIS face names reach the system
 * through the engine's aliases, and the reference fonts must be installed for the comparisons to
 * hold.
 */
#include "classes/font/csystemfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/fonts/system_font.h"
#include "tests/support/font_support.h"

namespace velmora {
namespace {

// "ＭＳ ゴシック" as a Shift_JIS script writes it.
const char kGothicShiftJis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Sums every coverage byte as a measure of how much ink a glyph lays down; the bold test compares
// these sums.
int64_t Ink(const CFont::CGlyph& glyph) {
  int64_t sum = 0;
  for (uint8_t value : test::GlyphBitmap(glyph)) sum += value;
  return sum;
}

// Asks the system for a font at a pixel height and weight, 400 unless given; the result is checked
// for nullptr where that matters.
std::unique_ptr<platform::NativeFont> Native(const char* family, int32_t height, int32_t weight = 400) {
  platform::FontRequest request;
  request.family = family;
  request.height = height;
  request.weight = weight;
  return platform::NativeFont::Create(request);
}

// The system's rendering of the same character, at its 65 levels.
std::vector<uint8_t> SystemLevels(platform::NativeFont& font, uint32_t character,
                                  platform::GlyphMetrics& metrics) {
  // 64 * 64 * 2 = 8192 bytes is room enough for one glyph at the sizes used here.
  std::vector<uint8_t> buffer(64 * 64 * 2);
  const int64_t bytes =
      font.GetGlyphOutline(character, platform::GlyphFormat::kGray65, metrics, buffer.data(), buffer.size());
  // The system pads each row to a multiple of 4 bytes: blackBoxX 13 gives pitch 16. Only the first
  // blackBoxX bytes of each row are kept, so the padding never reaches the comparison.
  const int32_t pitch = (metrics.blackBoxX + 3) & ~3;
  std::vector<uint8_t> levels;
  // A failed call, with bytes zero or below, leaves the levels empty.
  for (int32_t row = 0; bytes > 0 && row < metrics.blackBoxY; ++row)
    levels.insert(levels.end(), buffer.begin() + row * pitch,
                  buffer.begin() + row * pitch + metrics.blackBoxX);
  return levels;
}

// A Shift_JIS face name reaches the system as the Japanese name, which the engine's
// aliases give a Japanese face: the kana are the face's own, and the coverage is the
// system's 65 levels times four.
TEST(CSystemFont, AShiftJisNameResolvesToAJapaneseFaceWithKana) {
  CSystemFont font;
  font.SetEncoding(0);
  ASSERT_FALSE(font.Open(kGothicShiftJis, 0x80, 24, false, false, false));
  auto reference = Native("Noto Sans Mono CJK JP", 24);
  ASSERT_NE(reference, nullptr);
  for (uint16_t code : {0x82A0, 0x8341, 0x889F, 0x41}) {  // あ, ア, 亜, A
    SCOPED_TRACE(code);
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(code, glyph));
    platform::GlyphMetrics metrics;
    // The code points of the same characters, so the reference renders exactly what the Shift_JIS
    // codes stand for.
    const uint16_t unit = code == 0x82A0 ? 0x3042 : code == 0x8341 ? 0x30A2 : code == 0x889F ? 0x4E9C : 0x41;
    std::vector<uint8_t> levels = SystemLevels(*reference, unit, metrics);
    // Levels run 0 to 64; times four, 64 would be 256, so it is capped at 255.
    for (uint8_t& level : levels) level = static_cast<uint8_t>(std::min(255, level * 4));
    EXPECT_EQ(test::GlyphBitmap(glyph), levels);
    // The cell is the advance or the ink's right edge, whichever is wider.
    EXPECT_EQ(glyph.cellWidth, std::max(metrics.cellIncX, glyph.x + glyph.width));
    // The ink starts ascent minus originY rows below the cell top, never above it.
    EXPECT_EQ(glyph.y, std::max(0, reference->GetMetrics().ascent - metrics.originY));
    EXPECT_EQ(glyph.pitch, (glyph.width + 3) & ~3);
    EXPECT_LE(glyph.x + glyph.width, glyph.cellWidth);
    EXPECT_LE(glyph.y + glyph.rows, glyph.cellHeight);
    EXPECT_GT(Ink(glyph), 0);
  }
}

TEST(CSystemFont, LineMetricsCountRowsDownFromTheCellTop) {
  CSystemFont font;
  ASSERT_FALSE(font.Open("Noto Sans CJK JP", 0x80, 24, false, false, false));
  auto reference = Native("Noto Sans CJK JP", 24);
  const platform::FontMetrics& metrics = reference->GetMetrics();
  // Positions count rows down from the cell top: the ascent minus the system's position measured
  // up from the baseline. Greater than the ascent means below the baseline.
  EXPECT_EQ(font.GetUnderscorePosition(), metrics.ascent - metrics.underscorePosition);
  EXPECT_GT(font.GetUnderscorePosition(), metrics.ascent);  // below the baseline
  EXPECT_EQ(font.GetUnderscoreSize(), metrics.underscoreSize);
  EXPECT_EQ(font.GetStrikeoutPosition(), metrics.ascent - metrics.strikeoutPosition);
  EXPECT_LT(font.GetStrikeoutPosition(), metrics.ascent);
  EXPECT_EQ(font.GetStrikeoutSize(), metrics.strikeoutSize);

  // Opened again, the metrics are those of the new size.
  ASSERT_FALSE(font.Open("Noto Sans CJK JP", 0x80, 48, false, false, false));
  auto larger = Native("Noto Sans CJK JP", 48);
  EXPECT_EQ(font.GetUnderscorePosition(),
            larger->GetMetrics().ascent - larger->GetMetrics().underscorePosition);
  EXPECT_EQ(font.GetSize(), 48);
}

TEST(CSystemFont, SpacesAreBlankCellsOfTheAverageWidth) {
  CSystemFont font;
  ASSERT_FALSE(font.Open("Noto Sans CJK JP", 0x80, 24, false, false, false));
  // averageCharWidth sets the half-width space; full-width spaces are twice it, whichever encoding
  // asks.
  const int32_t half = Native("Noto Sans CJK JP", 24)->GetMetrics().averageCharWidth;
  ASSERT_GT(half, 0);
  struct Case {
    int32_t encoding;
    uint16_t code;
    int32_t width;
  };
  for (const Case& c :
       {Case{0, 0x20, half}, Case{0, 0x8140, 2 * half}, Case{2, 0x3000, 2 * half}, Case{2, 0x20, half}}) {
    SCOPED_TRACE(c.code);
    font.SetEncoding(c.encoding);
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(c.code, glyph));
    EXPECT_EQ(glyph.cellWidth, c.width);
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.width, 0);
    EXPECT_EQ(glyph.pitch, 0);
  }
  font.SetEncoding(0);
  CFont::CGlyph glyph;
  // A control code has no ink and is not a space, so it fails rather than giving a blank cell.
  EXPECT_TRUE(font.GetGlyph(0x0A, glyph));  // no ink and not a space
  font.SetEncoding(1);
  // Encoding 1 is refused outright, even for a plain ASCII code.
  EXPECT_TRUE(font.GetGlyph(0xA4A2, glyph));  // EUC-JP is refused
  EXPECT_TRUE(font.GetGlyph(0x41, glyph));
}

TEST(CSystemFont, BoldIsHeavierThanRegular) {
  CSystemFont regular;
  CSystemFont bold;
  ASSERT_FALSE(regular.Open(kGothicShiftJis, 0x80, 24, false, false, false));
  ASSERT_FALSE(bold.Open(kGothicShiftJis, 0x80, 24, true, false, false));
  for (uint16_t code : {0x82A0, 0x41, 0x8ABF}) {
    CFont::CGlyph plain;
    CFont::CGlyph heavy;
    ASSERT_FALSE(regular.GetGlyph(code, plain));
    const int64_t plainInk = Ink(plain);
    ASSERT_FALSE(bold.GetGlyph(code, heavy));
    // Bold must add over ten per cent of ink: with 1000 plain, heavy must exceed 1100.
    EXPECT_GT(Ink(heavy), plainInk * 11 / 10) << code;
  }
}

TEST(CSystemFont, MonochromeGlyphsAreBitsInAlignedRows) {
  CSystemFont font;
  ASSERT_FALSE(font.Open(kGothicShiftJis, 0x80, 24, false, false, true));
  CFont::CGlyph glyph;
  ASSERT_FALSE(font.GetGlyph(0x82A0, glyph));
  // Rows are whole 32-bit words: width 20 gives (51 / 8) & ~3 = 4 bytes, and width 33 gives 8.
  EXPECT_EQ(glyph.pitch, ((glyph.width + 31) / 8) & ~3);
  int bits = 0;
  for (int32_t row = 0; row < glyph.rows; ++row)
    for (int32_t i = 0; i < glyph.width; ++i)
      bits += (glyph.bitmap[row * glyph.pitch + i / 8] >> (7 - i % 8)) & 1;
  EXPECT_GT(bits, 20);
}

TEST(CSystemFont, AFontThatCannotBeMadeFailsWithZeroMetrics) {
  CSystemFont font;
  ASSERT_FALSE(font.Open("Noto Sans CJK JP", 0x80, 24, false, false, false));
  // Size 0 cannot make a font; the failed Open must clear the metrics of the earlier 24 so none
  // linger.
  EXPECT_TRUE(font.Open("Noto Sans CJK JP", 0x80, 0, false, false, false));
  EXPECT_EQ(font.GetUnderscorePosition(), 0);
  EXPECT_EQ(font.GetUnderscoreSize(), 0);
  EXPECT_EQ(font.GetStrikeoutPosition(), 0);
  EXPECT_EQ(font.GetStrikeoutSize(), 0);
  CFont::CGlyph glyph;
  EXPECT_TRUE(font.GetGlyph(0x41, glyph));
  // With no font, even a space, which needs no ink, fails.
  EXPECT_TRUE(font.GetGlyph(0x20, glyph));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Text with ruby asks for two sizes in turn: each gives what a font opened at that
// size alone gives.
TEST(CSystemFont, SizesTakenInTurnDrawAsFreshFonts) {
  CSystemFont font;
  for (const uint8_t size : {24, 12, 24, 16, 12, 24}) {
    // Size 16 is bold, so a weight change between equal-looking opens must not carry over either.
    ASSERT_FALSE(font.Open(kGothicShiftJis, 0x80, size, size == 16, false, false));
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(0x82A0, glyph));
    CSystemFont fresh;
    ASSERT_FALSE(fresh.Open(kGothicShiftJis, 0x80, size, size == 16, false, false));
    CFont::CGlyph expected;
    ASSERT_FALSE(fresh.GetGlyph(0x82A0, expected));
    EXPECT_EQ(font.GetSize(), size);
    // The line metrics must follow the size just opened as well as the bitmap.
    EXPECT_EQ(font.GetUnderscorePosition(), fresh.GetUnderscorePosition());
    EXPECT_EQ(glyph.cellWidth, expected.cellWidth);
    EXPECT_EQ(test::GlyphBitmap(glyph), test::GlyphBitmap(expected));
  }
}

}  // namespace
}  // namespace velmora
