/*
 * Tests for the PNG loader and writer. MakeFixture builds raw rows for a colour type and bit depth
 * from a deterministic Sample function and works out the pixels and surface format the loader must
 * produce. The test PNG writer encodes the rows, and Load, which returns true on failure, must
 * match the expected pixels for every combination. Other tests cover text chunks and header-only
 * reads with no surface, damaged files, and saving surfaces into a CPngWriteBuffer, both storing
 * and counting. Written files are read back and passed to an external checker.
 */
#include "classes/graphics/cpng.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::Bgra;
using test::Bytes;
using test::PixelAt;

// A sample value of channel c at (x, y) in 0..max.
uint32_t Sample(int x, int y, int c, uint32_t max) {
  // The coordinates and channel are mixed by a wrapping 32-bit multiply, then the low 7 bits are
  // dropped and the result is taken modulo max + 1, so samples fill 0..max without a visible
  // pattern.
  return (static_cast<uint32_t>(x * 37 + y * 101 + c * 59) * 2654435761u >> 7) % (max + 1);
}

// Builds a picture of the colour type and depth from Sample, and what a surface must
// hold after loading it.
struct Fixture {
  test::PngPicture picture;
  ISurface::PIXEL_BITS format;
  std::vector<uint32_t> expected;  // 32-bit pixels, or bytes for 8-bit surfaces
};

// Stores sample `index` of a row at the given depth. Sixteen-bit samples are big-endian, and
// depths below 8 pack from the high bits down. For example, depth 2 and index 5 give perByte 4 and
// shift 8 - 2 * 2 = 4, so bits 5..4 of row[1].
void PutSample(Bytes& row, int depth, int index, uint32_t value) {
  if (depth == 16) {
    row[index * 2] = static_cast<uint8_t>(value >> 8);
    row[index * 2 + 1] = static_cast<uint8_t>(value);
  } else if (depth == 8) {
    row[index] = static_cast<uint8_t>(value);
  } else {
    const int perByte = 8 / depth, shift = 8 - depth * (index % perByte + 1);
    // It ORs into the byte, which is why each row starts zeroed.
    row[index / perByte] |= static_cast<uint8_t>(value << shift);
  }
}

// To eight bits as the loader does: low depths scaled up, sixteen bits cut to the high
// byte.
uint8_t ToEight(uint32_t value, int depth) {
  if (depth == 16) return static_cast<uint8_t>(value >> 8);
  // Low depths scale to the full range. For example, depth 4 and value 5 give 5 * 255 / 15 = 85;
  // 16-bit 0x1234 gives 0x12.
  return static_cast<uint8_t>(value * 255 / ((1u << depth) - 1));
}

Fixture MakeFixture(int colourType, int depth, bool withTransparency = false, bool interlaced = false) {
  Fixture f;
  test::PngPicture& p = f.picture;
  p.width = 13;
  p.height = 7;
  p.colourType = colourType;
  p.depth = depth;
  p.interlaced = interlaced;
  // Grey and palette pictures have one sample a pixel, grey with alpha two, RGB three, and RGBA
  // four.
  const int samplesPerPixel = colourType == 0 || colourType == 3 ? 1
                              : colourType == 4                  ? 2
                              : colourType == 2                  ? 3
                                                                 : 4;
  // Bits are rounded up to whole bytes. For example, 13 one-bit samples take 2 bytes.
  const size_t rowBytes = (size_t(p.width) * samplesPerPixel * depth + 7) / 8;
  const uint32_t max = (1u << depth) - 1;
  if (colourType == 3) {
    // One palette entry for each value a sample can take, so every index is in range.
    for (uint32_t i = 0; i <= max; ++i)
      p.palette.push_back({uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * 11 + 5)});
    if (withTransparency)
      for (uint32_t i = 0; i <= max; ++i) p.transparency.push_back(uint8_t(i * 13));
  }
  // Grey loads as one byte a pixel. Any alpha, whether a channel or a palette transparency table,
  // gives A8R8G8B8; otherwise the result is X8R8G8B8.
  f.format = colourType == 0                                          ? ISurface::PIXEL_A8
             : colourType == 4 || colourType == 6 || withTransparency ? ISurface::PIXEL_A8R8G8B8
                                                                      : ISurface::PIXEL_X8R8G8B8;
  for (int y = 0; y < p.height; ++y) {
    Bytes row(rowBytes, 0);
    for (int x = 0; x < p.width; ++x) {
      uint32_t s[4];
      for (int c = 0; c < samplesPerPixel; ++c) {
        s[c] = Sample(x, y, c, max);
        PutSample(row, depth, x * samplesPerPixel + c, s[c]);
      }
      switch (colourType) {
        case 0:
          f.expected.push_back(ToEight(s[0], depth));
          break;
        case 2:
          // Bgra takes blue, green, red, alpha, so red sample s[0] is passed last of the colours.
          f.expected.push_back(Bgra(ToEight(s[2], depth), ToEight(s[1], depth), ToEight(s[0], depth), 255));
          break;
        case 3: {
          // The sample is a palette index, and its alpha comes from the transparency table when
          // one is written.
          const auto& entry = p.palette[s[0]];
          f.expected.push_back(
              Bgra(entry[2], entry[1], entry[0], withTransparency ? p.transparency[s[0]] : 255));
          break;
        }
        case 4: {
          const uint8_t grey = ToEight(s[0], depth);
          f.expected.push_back(Bgra(grey, grey, grey, ToEight(s[1], depth)));
          break;
        }
        case 6:
          f.expected.push_back(
              Bgra(ToEight(s[2], depth), ToEight(s[1], depth), ToEight(s[0], depth), ToEight(s[3], depth)));
          break;
      }
    }
    p.rows.insert(p.rows.end(), row.begin(), row.end());
  }
  return f;
}

bool LoadBytes(CPng& png, ISurface* surface, const Bytes& bytes) {
  test::MemoryFile file(bytes);
  return png.Load(surface, &file);
}

void ExpectPixels(CSurface& surface, const Fixture& f, const std::string& what) {
  ASSERT_EQ(surface.GetWidth(), f.picture.width) << what;
  ASSERT_EQ(surface.GetHeight(), f.picture.height) << what;
  ASSERT_EQ(surface.GetPixelBits(), f.format) << what;
  int mismatches = 0;
  for (int y = 0; y < f.picture.height; ++y) {
    for (int x = 0; x < f.picture.width; ++x) {
      const uint32_t actual = f.format == ISurface::PIXEL_A8 ? surface.GetRow(y)[x] : PixelAt(surface, x, y);
      // A mismatch is reported only while the count stays below 4, so at most three are reported
      // for each picture.
      if (actual != f.expected[size_t(y) * f.picture.width + x] && ++mismatches < 4)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << actual << " instead of "
                      << f.expected[size_t(y) * f.picture.width + x];
    }
  }
}

TEST(CPng, LoadsEveryColourTypeAndDepth) {
  struct Case {
    int colourType, depth;
    bool transparency, interlaced;
  };
  // Covers all five colour types at a spread of legal depths, palette transparency, and two
  // interlaced pictures.
  const Case cases[] = {{0, 1, false, false},  {0, 2, false, false},  {0, 4, false, false},
                        {0, 8, false, false},  {0, 16, false, false}, {2, 8, false, false},
                        {2, 16, false, false}, {3, 1, false, false},  {3, 4, true, false},
                        {3, 8, false, false},  {3, 8, true, false},   {4, 8, false, false},
                        {4, 16, false, false}, {6, 8, false, false},  {6, 16, false, false},
                        {6, 8, false, true},   {2, 8, false, true}};
  for (const Case& c : cases) {
    const Fixture f = MakeFixture(c.colourType, c.depth, c.transparency, c.interlaced);
    const std::string what = "type " + std::to_string(c.colourType) + " depth " + std::to_string(c.depth) +
                             (c.transparency ? " tRNS" : "") + (c.interlaced ? " interlaced" : "");
    CPng png;
    CSurface surface;
    ASSERT_FALSE(LoadBytes(png, &surface, test::WritePng(f.picture))) << what;
    ExpectPixels(surface, f, what);
  }
}

TEST(CPng, ReadsTextChunksAndOnlyTheHeaderWithoutASurface) {
  Fixture f = MakeFixture(6, 8);
  f.picture.texts = {{"Title", "picture"}, {"Comment", "made by the test"}};
  const Bytes bytes = test::WritePng(f.picture);
  CPng png;
  // With a null surface, Load still succeeds and gathers the text chunks.
  ASSERT_FALSE(LoadBytes(png, nullptr, bytes));
  EXPECT_EQ(png.GetTexts(), f.picture.texts);
  // The header read stops before the pixels: a file cut inside them still answers.
  Bytes header(bytes.begin(), bytes.end() - 40);
  EXPECT_FALSE(LoadBytes(png, nullptr, header));
  CSurface surface;
  // With a surface, the same cut file fails because its pixel data is incomplete.
  EXPECT_TRUE(LoadBytes(png, &surface, header));
}

TEST(CPng, RefusesOtherSignaturesAndDamagedFiles) {
  CPng png;
  CSurface surface;
  Bytes bytes = test::WritePng(MakeFixture(2, 8).picture);
  Bytes noHeader = bytes;
  // Byte 12 follows the 8-byte signature and the 4-byte chunk length, so it is the first letter of
  // the first chunk's type.
  noHeader[12] = 'X';  // the first chunk is not IHDR
  EXPECT_TRUE(LoadBytes(png, &surface, noHeader));
  test::ExpectTruncationsFailAndFlipsAreSafe(bytes, [](const Bytes& b) {
    CPng loader;
    CSurface target;
    return LoadBytes(loader, &target, b);
  });
}

Bytes Written(const CPngWriteBuffer& buffer) {
  return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetUsed());
}

TEST(CPng, SavedSurfacesReadBackEqual) {
  const struct {
    ISurface::PIXEL_BITS format;
    uint8_t colourType;
  } cases[] = {{ISurface::PIXEL_A8, 0}, {ISurface::PIXEL_X8R8G8B8, 2}, {ISurface::PIXEL_A8R8G8B8, 6}};
  for (const auto& c : cases) {
    CSurface source;
    ASSERT_FALSE(source.Init(17, 9, c.format, 0));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < source.GetPitch(); ++x) source.GetRow(y)[x] = static_cast<uint8_t>(x * 31 + y * 7);
    CPng png;
    CPngWriteBuffer buffer(16);  // grows as often as needed
    ASSERT_FALSE(png.SaveWithText(&source, buffer, -1, {{"Software", "test"}}));
    // The buffer grew past its starting 16 bytes to hold the file.
    EXPECT_GT(buffer.GetCapacity(), 16u);
    const Bytes bytes = Written(buffer);
    ASSERT_GT(bytes.size(), 26u);
    // Byte 25 is the header's colour type: 8 bytes of signature, 8 of chunk length and type, 8 of
    // width and height, and 1 of bit depth come before it.
    EXPECT_EQ(bytes[25], c.colourType);  // three bytes a pixel for a surface without alpha

    CSurface loaded;
    ASSERT_FALSE(LoadBytes(png, &loaded, bytes));
    EXPECT_EQ(png.GetTexts().at("Software"), "test");
    ASSERT_EQ(loaded.GetPixelBits(), c.format);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 17; ++x) {
        if (c.format == ISurface::PIXEL_A8) {
          EXPECT_EQ(loaded.GetRow(y)[x], source.GetRow(y)[x]);
          continue;
        }
        uint32_t expected = PixelAt(source, x, y);
        // The unsaved fourth byte of X8R8G8B8 reads back as 255.
        if (c.format == ISurface::PIXEL_X8R8G8B8) expected |= 0xFF000000u;
        EXPECT_EQ(PixelAt(loaded, x, y), expected) << x << "," << y;
      }
    }

    // A counting buffer stores nothing and counts the same bytes.
    CPngWriteBuffer counter(0, true);
    ASSERT_FALSE(png.SaveWithText(&source, counter, -1, {{"Software", "test"}}));
    EXPECT_EQ(counter.GetUsed(), bytes.size());
    // A counting buffer holds no storage at all.
    EXPECT_EQ(counter.GetData(), nullptr);
  }
  CPng png;
  CSurface empty;
  CPngWriteBuffer buffer;
  // A surface that was never initialised cannot be saved, and neither can a null surface.
  EXPECT_TRUE(png.Save(&empty, buffer, -1));
  EXPECT_TRUE(png.Save(nullptr, buffer, 9));
}

TEST(CPng, WrittenFilesPassAnOutsideChecker) {
  CSurface source;
  ASSERT_FALSE(source.Init(64, 32, ISurface::PIXEL_A8R8G8B8, 0));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < source.GetPitch(); ++x) source.GetRow(y)[x] = static_cast<uint8_t>(x ^ y);
  CPng png;
  CPngWriteBuffer buffer(1024);
  ASSERT_FALSE(png.SaveWithText(&source, buffer, 9, {{"Title", "checked"}}));
  test::TempDir dir;
  std::ofstream(dir.Native("written.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(buffer.GetData()), static_cast<std::streamsize>(buffer.GetUsed()));
  // The test fails outright when the checker is missing rather than passing silently.
  ASSERT_EQ(std::system("command -v pngcheck > /dev/null"), 0)
      << "pngcheck is installed by tools/install-deps.sh";
  // The checker's exit status is 0 only for a file it accepts; -q keeps its output quiet.
  EXPECT_EQ(std::system(("pngcheck -q '" + dir.Native("written.png") + "'").c_str()), 0);
}

}  // namespace
}  // namespace velmora
