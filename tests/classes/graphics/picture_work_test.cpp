// The work of decoding stays within a small multiple of the picture it makes: a JPEG
// whose scans pass over its blocks more often than encoders write is refused before it
// is decoded, in a file, as an alpha picture and as an animation frame; a PNG keeps
// its texts within a small total and inflates no more than that. Ordinary pictures of
// the same kinds load as they always did.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/cmja.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/pngtexts.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/memory_file.h"
#include "tests/support/mja_writer.h"
#include "tests/support/peak_growth.h"

namespace velmora {
namespace {

using test::Bytes;
using test::CountingSurface;
using test::PeakGrowthMiB;

// What a refusal may cost: the files below cost gigabytes or minutes before.
constexpr int64_t kRefusalGrowthMiB = 64;

Bytes SamplePixels(int width, int height, int components) {
  Bytes pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * components; ++x)
      pixels.push_back(static_cast<uint8_t>(x * 5 + y * 11 + x * y / 9));
  return pixels;
}

// The bytes of every row of a decoded picture, one after the other.
Bytes RowBytesOf(CSurface& surface) {
  Bytes rows;
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    const uint8_t* row = surface.GetRow(y);
    rows.insert(rows.end(), row, row + static_cast<size_t>(surface.GetWidth()) * surface.GetBytesPerPixel());
  }
  return rows;
}

TEST(PictureWork, AJpegWhoseScansPassOverItsBlocksTooOftenIsRefusedBeforeDecoding) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      // 100 scans over 8 million blocks: 23 s and 1 GiB of coefficients before.
      {"32768 x 16384, 100 scans", test::ManyScansJpeg()},
      {"2048 x 2048, 17 scans", test::ArithmeticGreyJpeg(2048, 2048, test::RepeatedScans(17), 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ExpectJpegRefusedBeforeDecoding(c.bytes, kRefusalGrowthMiB);
  }
  // Up to sixteen passes over every block load: the usual six and sixteen.
  for (const auto& scans : {test::UsualGreyScans(), test::RepeatedScans(16)}) {
    const Bytes bytes = test::ArithmeticGreyJpeg(2048, 2048, scans, 100);
    CJpg jpeg;
    CSurface surface;
    ASSERT_FALSE(jpeg.Decode(&surface, bytes.data(), bytes.size())) << scans.size() << " scans";
    EXPECT_EQ(surface.GetWidth(), 2048);
  }
}

TEST(PictureWork, ProgressivePicturesOfAnEncoderLoadAsItsBaselinePicturesDo) {
  // A progressive picture codes the coefficients of the baseline one bit by bit: the
  // decoded bytes are the same.
  for (int components : {1, 3}) {
    const Bytes pixels = SamplePixels(70, 45, components);
    const Bytes baseline = test::WriteJpeg(70, 45, components, pixels, {85, false, false});
    CJpg jpeg;
    CSurface expected;
    ASSERT_FALSE(jpeg.Decode(&expected, baseline.data(), baseline.size()));
    for (bool arithmetic : {false, true}) {
      SCOPED_TRACE(std::to_string(components) + (arithmetic ? " arithmetic" : " Huffman"));
      const Bytes progressive = test::WriteJpeg(70, 45, components, pixels, {85, true, arithmetic});
      CSurface surface;
      ASSERT_FALSE(jpeg.Decode(&surface, progressive.data(), progressive.size()));
      EXPECT_EQ(RowBytesOf(surface), RowBytesOf(expected));
    }
  }
}

TEST(PictureWork, AnAlphaPictureOrAFrameBeyondTheBoundIsNotDecoded) {
  const Bytes colour = test::WriteJpeg(16, 8, 3, SamplePixels(16, 8, 3), {90, true, false});
  const Bytes alphaBomb = test::ArithmeticGreyJpeg(16, 8, test::RepeatedScans(17), 4);
  const Bytes alpha = test::ArithmeticGreyJpeg(16, 8, test::RepeatedScans(16), 4);
  CJpg jpeg;
  CountingSurface surface;
  EXPECT_TRUE(jpeg.Decode(&surface, colour.data(), colour.size(), alphaBomb.data(), alphaBomb.size()));
  EXPECT_EQ(surface.inits, 0);
  EXPECT_FALSE(jpeg.Decode(&surface, colour.data(), colour.size(), alpha.data(), alpha.size()));

  // An animation whose first frame is beyond the bound shows nothing of it; the next
  // frame, an ordinary progressive picture, is shown.
  const Bytes frameBomb = test::ArithmeticGreyJpeg(2048, 2048, test::RepeatedScans(17), 100);
  const Bytes movie = test::WriteMja(10, false, {{frameBomb, {}}, {colour, {}}});
  CMja player;
  CountingSurface target;
  ASSERT_FALSE(player.Open(&target, std::make_shared<test::MemoryFile>(movie), false));
  EXPECT_EQ(target.inits, 0);
  EXPECT_FALSE(player.DecodeFrame(1));
  EXPECT_EQ(target.GetWidth(), 16);
}

// Each keyword with the length of its text: what a failure prints of texts of 100 KiB.
std::map<std::string, size_t> TextLengths(const CPng::TextChunks& texts) {
  std::map<std::string, size_t> lengths;
  for (const auto& [keyword, text] : texts) lengths[keyword] = text.size();
  return lengths;
}

// The kept bytes of a map of texts, keyword and text together.
size_t KeptTextBytes(const CPng::TextChunks& texts) {
  size_t bytes = 0;
  for (const auto& [keyword, text] : texts) bytes += keyword.size() + text.size();
  return bytes;
}

TEST(PictureWork, APngKeepsItsTextsWithinTheirTotalAndStillShows) {
  // 64 chunks of 4 KB that inflate to 4 MiB each: 610 MB kept before.
  const Bytes bytes = test::PngWithCompressedTexts(64, (4u << 20) - 16);
  ASSERT_LT(bytes.size(), 300000u);
  CPng png;
  CSurface surface;
  const int64_t growth = PeakGrowthMiB([&] {
    test::MemoryFile file(bytes);
    EXPECT_FALSE(png.Load(&surface, &file));
  });
  EXPECT_LT(growth, kRefusalGrowthMiB);
  EXPECT_EQ(surface.GetWidth(), 4);
  EXPECT_EQ(test::PixelAt(surface, 3, 3), test::Bgra(0x80, 0x80, 0x80, 0x80));
  EXPECT_LE(KeptTextBytes(png.GetTexts()), PngTexts::MAX_BYTES);
  // Texts that fit are kept beside such chunks: a small one first, then the big ones.
  const Bytes small = test::PngWithCompressedTexts(3, 1000);
  test::MemoryFile file(small);
  ASSERT_FALSE(png.Load(&surface, &file));
  EXPECT_EQ(png.GetTexts().size(), 3u);
  EXPECT_EQ(png.GetTexts().at("t2"), std::string(1000, 'a'));
}

TEST(PictureWork, TextsAreKeptInFileOrderUpToTheFirstThatPassesTheTotal) {
  using Kind = test::PngPicture::TextChunk;
  const size_t half = PngTexts::MAX_BYTES / 2;
  struct Case {
    const char* what;
    CPng::TextChunks texts;
    size_t kept;  // how many of them, in keyword order
  };
  CPng::TextChunks many;
  for (size_t i = 0; i < PngTexts::MAX_COUNT + 1; ++i) many["k" + std::to_string(1000 + i)] = "text";
  const Case cases[] = {
      {"a few", {{"Title", "picture"}, {"Author", "us"}, {"Comment", "made by the test"}}, 3},
      {"exactly the total", {{"a", std::string(half - 1, 'x')}, {"b", std::string(half - 1, 'y')}}, 2},
      {"one byte more",
       {{"a", std::string(half - 1, 'x')}, {"b", std::string(half, 'y')}, {"c", "after the one dropped"}},
       1},
      {"one text more than the count", many, PngTexts::MAX_COUNT},
  };
  for (Kind kind : {Kind::kPlain, Kind::kCompressed, Kind::kInternational, Kind::kInternationalCompressed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(static_cast<int>(kind)));
      test::PngPicture picture;
      picture.width = picture.height = 2;
      picture.colourType = 0;
      picture.rows = {1, 2, 3, 4};
      picture.texts = c.texts;
      picture.textChunk = kind;
      const Bytes bytes = test::WritePng(picture);
      CPng png;
      CSurface surface;
      test::MemoryFile file(bytes);
      ASSERT_FALSE(png.Load(&surface, &file));
      CPng::TextChunks expected(c.texts.begin(), std::next(c.texts.begin(), static_cast<long>(c.kept)));
      EXPECT_EQ(TextLengths(png.GetTexts()), TextLengths(expected));
      EXPECT_TRUE(png.GetTexts() == expected);
    }
  }
}

}  // namespace
}  // namespace velmora
