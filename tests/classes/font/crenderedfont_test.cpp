/*
 * Tests CRenderedFont, which serves pre-rendered glyph pictures from .rft files that
 * test::BuildRft writes into a temporary directory, decoded through CGraphicLoaders with a PNG
 * loader. Each test fills an RftFont with a magic, optional metadata and entries that map codes to
 * PNG bytes. It writes the file as face_size.rft, then opens the font by face name and the same
 * size, and checks GetGlyph cells, pixel bytes and line metrics. The last test puts CFontRenderer
 * over the font and compares every style combination with ReferenceCell pixel by pixel.
 */
#include "classes/font/crenderedfont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/font/cfontrenderer.h"
#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurfacefactory.h"
#include "tests/classes/font/glyph_reference.h"
#include "tests/support/image_writers.h"
#include "tests/support/rft_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::RftFont;
using test::TestGlyph;

// An 8-bit grey picture as PNG bytes.
std::string GreyPng(int width, int height, const std::vector<uint8_t>& pixels) {
  // colourType 0 is PNG greyscale, one byte per pixel, so pixels must hold width * height values,
  // row after row.
  test::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = 0;
  picture.rows = pixels;
  const test::Bytes bytes = test::WritePng(picture);
  return std::string(bytes.begin(), bytes.end());
}

// A picture with alpha as PNG bytes, from 0xAARRGGBB words.
std::string ColourPng(int width, int height, const std::vector<uint32_t>& pixels) {
  test::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = 6;
  // PNG colour type 6 stores red, green, blue, alpha, so each word is split in that order with its
  // top byte last; 0x80FF0000 becomes FF 00 00 80, a half-transparent red.
  for (uint32_t word : pixels) {
    picture.rows.push_back(static_cast<uint8_t>(word >> 16));
    picture.rows.push_back(static_cast<uint8_t>(word >> 8));
    picture.rows.push_back(static_cast<uint8_t>(word));
    picture.rows.push_back(static_cast<uint8_t>(word >> 24));
  }
  const test::Bytes bytes = test::WritePng(picture);
  return std::string(bytes.begin(), bytes.end());
}

// Mixes empty, full and partial coverage values so a copy that drops, clamps or reorders bytes
// shows up; the 30 bytes form a picture 5 wide and 6 tall.
const std::vector<uint8_t> kCoverage = {0,   40,  255, 0,   9,                          //
                                        128, 255, 255, 90,  0,                          //
                                        255, 17,  200, 255, 33,                         //
                                        3,   255, 128, 0,   7,                          //
                                        0,   64,  255, 250, 1,                          //
                                        2,   0,   0,   0,   255};                       // 5 x 6
// The tests take only the first 16 words, for 4 x 4 pictures; alpha values range from 0 through
// partial to 0xFF.
const std::vector<uint32_t> kColour = {0x00000000, 0x80FF0000, 0xFF00FF00, 0x40102030,  //
                                       0xFFFFFFFF, 0x20808080, 0xFF0000FF, 0x01010101,  //
                                       0xC0A0B0C0, 0x7F7F7F7F, 0x00FFFFFF, 0xFF123456,  //
                                       0x11223344, 0xEE000000, 0x00000000, 0xFFFFFFFF,  //
                                       0x80808080};                                     // 4 x 4 + 1
class CRenderedFontTest : public ::testing::Test {
 protected:
  // loaders_ is declared after files_, so files_ already exists when its address is handed over
  // here; the PNG loader is what lets the font decode the entries.
  CRenderedFontTest() : loaders_(&files_) { loaders_.AddLoader(std::make_unique<CPng>()); }

  // Writes face_size.rft and returns the face name to open it by.
  std::string WriteFont(const std::string& face, int size, const RftFont& font) {
    // With face "grey" and size 6 the file is grey_6.rft. The returned name carries no size, so
    // Open must be given the same size to find the file.
    dir_.Write(face + "_" + std::to_string(size) + ".rft", test::BuildRft(font));
    return dir_.Game(face);
  }

  test::TempDir dir_;
  CFileFactory files_;
  CGraphicLoaders loaders_;
};

TEST_F(CRenderedFontTest, DeliversTheImageAsTheWholeCell) {
  // A 5 x 6 picture must come back as a 5 x 6 cell with no offset and a pitch equal to its width,
  // its bytes unchanged.
  RftFont file;
  file.magic = "rft1";
  // The 0x41 bytes are no picture, so their own GetGlyph fails below while 0x82A0 decodes.
  file.entries = {{0x41, "placeholder"}, {0x82A0, GreyPng(5, 6, kCoverage)}};
  const std::string face = WriteFont("grey", 6, file);
  CRenderedFont font(&loaders_, &files_);
  // Bold and italic are asked for, yet the glyph is still the stored picture as it is.
  ASSERT_FALSE(font.Open(face, 0x80, 6, true, true, false));
  EXPECT_EQ(font.GetSize(), 6);
  EXPECT_EQ(font.GetUnderscoreSize(), 0);  // older files carry no line metrics
  CFont::CGlyph glyph;
  ASSERT_FALSE(font.GetGlyph(0x82A0, glyph));
  EXPECT_EQ(glyph.cellWidth, 5);
  EXPECT_EQ(glyph.cellHeight, 6);
  EXPECT_EQ(glyph.x, 0);
  EXPECT_EQ(glyph.y, 0);
  EXPECT_EQ(glyph.width, 5);
  EXPECT_EQ(glyph.rows, 6);
  EXPECT_EQ(glyph.bytesPerPixel, 1);
  EXPECT_EQ(glyph.pitch, 5);
  EXPECT_EQ(std::vector<uint8_t>(glyph.bitmap, glyph.bitmap + 30), kCoverage);

  // A failure here must not depend on the order of the lookups: an undecodable entry, a code with
  // no entry and a code outside every range all fail alike.
  EXPECT_TRUE(font.GetGlyph(0x41, glyph));                    // not an image
  EXPECT_TRUE(font.GetGlyph(0x42, glyph));                    // an empty slot
  EXPECT_TRUE(font.GetGlyph(0x0A, glyph));                    // in no range
  EXPECT_TRUE(font.Open(face, 0x80, 6, false, false, true));  // no monochrome
}

TEST_F(CRenderedFontTest, SpacesWithoutImagesAreBlankCells) {
  RftFont file;
  // Only the 0x41 picture exists, so every case below has to be made up as a blank cell rather
  // than read from the file.
  file.magic = "rft0";  // no slot for 0x8140
  file.entries = {{0x41, GreyPng(1, 1, {255})}};
  const std::string face = WriteFont("old", 25, file);
  CRenderedFont font(&loaders_, &files_);
  ASSERT_FALSE(font.Open(face, 0x80, 25, false, false, false));
  struct Case {
    int32_t encoding;
    uint16_t code;
    int32_t width;
  };
  // At size 25 the half-width space is 13 wide and each full-width space is 25, the size itself;
  // 0x3000 is taken as a space under both encodings 0 and 2.
  for (const Case& c : {Case{0, 0x20, 13}, Case{0, 0x8140, 25}, Case{2, 0x3000, 25}, Case{0, 0x3000, 25}}) {
    font.SetEncoding(c.encoding);
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(c.code, glyph)) << c.code;
    EXPECT_EQ(glyph.cellWidth, c.width);
    EXPECT_EQ(glyph.cellHeight, 25);
    // Blank cells carry no bitmap at all: nullptr and zero width, only a cell size.
    EXPECT_EQ(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.width, 0);
  }
  font.SetEncoding(2);
  CFont::CGlyph glyph;
  EXPECT_TRUE(font.GetGlyph(0x8140, glyph));  // the Shift_JIS full-width space only under Shift_JIS
}

TEST_F(CRenderedFontTest, ColourFontsAndTheirLineMetrics) {
  // An rft2 file holds colour glyphs: 4 bytes per pixel and a pitch of 4 * 4 = 16.
  RftFont version2;
  version2.magic = "rft2";
  version2.entries = {{0x41, ColourPng(4, 4, std::vector<uint32_t>(kColour.begin(), kColour.begin() + 16))}};
  CRenderedFont font(&loaders_, &files_);
  ASSERT_FALSE(font.Open(WriteFont("colour2", 4, version2), 0x80, 4, false, false, false));
  CFont::CGlyph glyph;
  ASSERT_FALSE(font.GetGlyph(0x41, glyph));
  EXPECT_EQ(glyph.bytesPerPixel, 4);
  EXPECT_EQ(glyph.pitch, 16);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* pixel = glyph.bitmap + i * 4;
    // The glyph's bytes are blue, green, red, alpha, the word's bytes from low to high, so
    // rebuilding them little-endian gives back the 0xAARRGGBB value.
    EXPECT_EQ(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | static_cast<uint32_t>(pixel[3]) << 24, kColour[i]);
  }

  RftFont version3;
  version3.magic = "rft3";
  // Line metrics and COLOR_32 come from the [FONT] section of the metadata that an rft3 file
  // carries.
  version3.metadata =
      "[FONT]\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=11\nUNDERSCORE_SIZE=1\nUNDERSCORE_POSITION=20\nCOLOR_32="
      "1\n";
  version3.entries = {{0x41, ColourPng(4, 4, std::vector<uint32_t>(kColour.begin(), kColour.begin() + 16))},
                      {0x42, GreyPng(2, 2, {1, 2, 3, 4})}};
  ASSERT_FALSE(font.Open(WriteFont("colour3", 24, version3), 0x80, 24, false, false, false));
  EXPECT_EQ(font.GetStrikeoutSize(), 2);
  EXPECT_EQ(font.GetStrikeoutPosition(), 11);
  EXPECT_EQ(font.GetUnderscoreSize(), 1);
  EXPECT_EQ(font.GetUnderscorePosition(), 20);
  ASSERT_FALSE(font.GetGlyph(0x41, glyph));
  EXPECT_EQ(glyph.bytesPerPixel, 4);
  // A colour font refuses a greyscale picture rather than widening it.
  EXPECT_TRUE(font.GetGlyph(0x42, glyph));  // an 8-bit image in a colour font

  // Opened again on an older file, the metrics are that file's: none.
  RftFont plain;
  // No magic or metadata is set here; after the rft3 file, reopening must reset the line metrics
  // to zero.
  plain.entries = {{0x41, ColourPng(1, 1, {0x80FFFFFF})}};
  ASSERT_FALSE(font.Open(WriteFont("plain", 24, plain), 0x80, 24, false, false, false));
  EXPECT_EQ(font.GetUnderscorePosition(), 0);
  EXPECT_EQ(font.GetStrikeoutSize(), 0);
  ASSERT_FALSE(font.GetGlyph(0x41, glyph));  // a colour image in an 8-bit font: its alpha
  EXPECT_EQ(glyph.bytesPerPixel, 1);
  // 0x80 is the alpha of 0x80FFFFFF; the colour channels are dropped.
  EXPECT_EQ(glyph.bitmap[0], 0x80);
}

TEST_F(CRenderedFontTest, AFileWithoutMetadataOrLetterADoesNotOpen) {
  RftFont file;
  // No metadata and no 0x41 entry: this file must not open, nor may a face with no file at all.
  file.entries = {{0x42, GreyPng(1, 1, {9})}};
  CRenderedFont font(&loaders_, &files_);
  EXPECT_TRUE(font.Open(WriteFont("noA", 16, file), 0x80, 16, false, false, false));
  EXPECT_TRUE(font.Open(dir_.Game("missing"), 0x80, 16, false, false, false));
  CFont::CGlyph glyph;
  // A failed Open leaves nothing usable, so GetGlyph fails even for a code the file contains.
  EXPECT_TRUE(font.GetGlyph(0x42, glyph));
  file.magic = "rft3";
  file.metadata = "[FONT]\n";
  // Metadata alone, even an empty [FONT] section, is enough for the same entries to open without a
  // 0x41 entry.
  EXPECT_FALSE(font.Open(WriteFont("meta", 16, file), 0x80, 16, false, false, false));
}

// The renderer over a pre-rendered font: every combination of shadow, outline,
// underline and strikeout, on an 8-bit and on a 32-bit glyph with the file's own line
// metrics, pixel by pixel against the formulas.
TEST_F(CRenderedFontTest, TheRendererDrawsRenderedGlyphsExactly) {
  RftFont grey;
  grey.magic = "rft3";
  grey.metadata =
      "[FONT]\nUNDERSCORE_SIZE=1\nUNDERSCORE_POSITION=4\nSTRIKEOUT_SIZE=2\nSTRIKEOUT_POSITION=2\n";
  grey.entries = {{0x41, GreyPng(5, 6, kCoverage)}};
  // The colour file copies the grey file's line metrics and only adds COLOR_32 and a colour
  // picture.
  RftFont colour = grey;
  colour.metadata += "COLOR_32=1\n";
  colour.entries = {{0x41, ColourPng(4, 4, std::vector<uint32_t>(kColour.begin(), kColour.begin() + 16))}};
  // The reference glyphs mirror what the font must deliver: the whole picture as the cell, at
  // offset 0, 0.
  const TestGlyph greyGlyph = TestGlyph::Coverage(5, 6, 0, 0, 5, 6, kCoverage);
  const TestGlyph colourGlyph =
      TestGlyph::Colour(4, 4, 0, 0, 4, 4, std::vector<uint32_t>(kColour.begin(), kColour.begin() + 16));

  CSurfaceFactory surfaces;
  auto font = std::make_shared<CRenderedFont>(&loaders_, &files_);
  // The renderer shares ownership of the font and reaches it through SetFont by face name.
  CFontRenderer renderer({font}, &surfaces);
  struct Case {
    std::string face;
    const TestGlyph* glyph;
  };
  const Case cases[] = {{WriteFont("passes grey", 6, grey), &greyGlyph},
                        {WriteFont("passes colour", 6, colour), &colourGlyph}};
  CGlyphStyle style;
  style.textColour = 0xE0C0A0;
  style.shadowColour = 0x102030;
  style.outlineColour = 0x405060;
  // These style metrics equal the file's metadata, so the reference draws its lines where the
  // font's own metrics put them.
  style.underscorePosition = 4;
  style.underscoreSize = 1;
  style.strikeoutPosition = 2;
  style.strikeoutSize = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    test::ExpectEveryStyleExact(
        renderer,
        [&](int bits) {
          // Bits 4 and 8 go in as SetFont's underline and strikeout flags; ExpectEveryStyleExact
          // sets bits 1 and 2 through SetShadow and SetOutline itself.
          ASSERT_FALSE(renderer.SetFont(c.face, 0x80, 6, false, false, bits & 4, bits & 8, false));
        },
        0x41, *c.glyph, style);
  }
}

}  // namespace
}  // namespace velmora
