#include "classes/graphics/cpsdloader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/psdreader.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/memory_file.h"
#include "tests/support/weighing_surface_factory.h"

namespace velmora {
namespace {

using test::Bgra;
using test::Bytes;
using test::PixelAt;

Bytes Plane(int width, int height, int seed) {
  Bytes plane;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      // Runs and literals both: PackBits has something to pack.
      plane.push_back(static_cast<uint8_t>((x / 3) * 17 + y * 29 + seed * 71));
  return plane;
}

test::PsdDocument Document(uint16_t channels, bool packBits, int width = 19, int height = 6) {
  test::PsdDocument document;
  document.width = width;
  document.height = height;
  document.channels = channels;
  document.packBits = packBits;
  for (int c = 0; c < channels; ++c) document.merged.push_back(Plane(width, height, c));
  if (channels == 4) document.merged[3].assign(size_t(width) * height, 255);
  return document;
}

bool LoadMerged(const Bytes& bytes, CSurface& surface) {
  test::MemoryFile file(bytes);
  CPsdLoader loader;
  return loader.Load(&surface, &file);
}

TEST(CPsdLoader, MergedImageRawAndPackBits) {
  for (uint16_t channels : {uint16_t{3}, uint16_t{4}}) {
    for (bool packBits : {false, true}) {
      const test::PsdDocument document = Document(channels, packBits);
      CSurface surface;
      ASSERT_FALSE(LoadMerged(test::WritePsd(document), surface)) << channels << " " << packBits;
      EXPECT_EQ(surface.GetPixelBits(), channels == 3 ? ISurface::PIXEL_X8R8G8B8 : ISurface::PIXEL_A8R8G8B8);
      ASSERT_EQ(surface.GetWidth(), 19);
      ASSERT_EQ(surface.GetHeight(), 6);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 19; ++x) {
          const size_t i = size_t(y) * 19 + x;
          ASSERT_EQ(PixelAt(surface, x, y),
                    Bgra(document.merged[2][i], document.merged[1][i], document.merged[0][i], 255))
              << x << "," << y << " channels " << channels << " packBits " << packBits;
        }
    }
  }
}

TEST(CPsdLoader, UnmattesSemiTransparentPixelsAndTreatsZeroAlphaAsOpaque) {
  test::PsdDocument document = Document(4, false, 3, 1);
  document.merged[0] = {191, 191, 10};  // red
  document.merged[1] = {255, 40, 10};
  document.merged[2] = {0, 40, 10};
  document.merged[3] = {128, 0, 255};
  CSurface surface;
  ASSERT_FALSE(LoadMerged(test::WritePsd(document), surface));
  // (191 - 255) x 256 / 128 + 255 = 127; 0 clamps at 0; 255 stays.
  EXPECT_EQ(PixelAt(surface, 0, 0), Bgra(0, 255, 127, 128));
  EXPECT_EQ(PixelAt(surface, 1, 0), Bgra(40, 40, 191, 0));  // alpha 0 is left alone
  EXPECT_EQ(PixelAt(surface, 2, 0), Bgra(10, 10, 10, 255));

  document.merged[3] = {0, 0, 0};
  ASSERT_FALSE(LoadMerged(test::WritePsd(document), surface));
  EXPECT_EQ(PixelAt(surface, 0, 0), Bgra(0, 255, 191, 255));
}

TEST(CPsdLoader, RefusesOtherDocuments) {
  const struct {
    const char* what;
    void (*change)(test::PsdDocument&);
  } cases[] = {
      {"16-bit", [](test::PsdDocument& d) { d.depth = 16; }},
      {"CMYK", [](test::PsdDocument& d) { d.mode = 4; }},
      {"five channels", [](test::PsdDocument& d) { d.channels = 5, d.merged.push_back(d.merged[0]); }},
      {"two channels", [](test::PsdDocument& d) { d.channels = 2, d.merged.pop_back(); }},
  };
  for (const auto& c : cases) {
    test::PsdDocument document = Document(3, false);
    c.change(document);
    CSurface surface;
    EXPECT_TRUE(LoadMerged(test::WritePsd(document), surface)) << c.what;
  }
  Bytes bytes = test::WritePsd(Document(3, false));
  bytes[0] = '7';
  CSurface surface;
  EXPECT_TRUE(LoadMerged(bytes, surface));
  // A header that claims 30000 x 30000 over a few bytes of data.
  test::PsdDocument huge = Document(4, true, 4, 4);
  Bytes hugeBytes = test::WritePsd(huge);
  for (int i : {14, 18})
    hugeBytes[i] = 0, hugeBytes[i + 1] = 0, hugeBytes[i + 2] = 0x75, hugeBytes[i + 3] = 0x30;
  EXPECT_TRUE(LoadMerged(hugeBytes, surface));
}

TEST(CPsdLoader, DamagedFilesFailCleanly) {
  for (bool packBits : {false, true}) {
    test::ExpectTruncationsFailAndFlipsAreSafe(test::WritePsd(Document(4, packBits, 7, 3)),
                                               [](const Bytes& b) {
                                                 CSurface surface;
                                                 return LoadMerged(b, surface);
                                               });
  }
}

TEST(UnpackBitsRow, StaysWithinTheRowAndItsBytes) {
  uint8_t out[8] = {};
  // 128 is no run; 0xFD repeats the next byte 4 times; 2 copies three bytes.
  const uint8_t row[] = {128, 0xFD, 7, 2, 1, 2, 3};
  EXPECT_EQ(UnpackBitsRow(row, sizeof row, out, 1, 8), 7u);
  const uint8_t expected[8] = {7, 7, 7, 7, 1, 2, 3, 0};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);

  // A run longer than the row is cut at the width: nothing is written beyond it.
  uint8_t guarded[6] = {0, 0, 0, 0, 0xAA, 0xAA};
  const uint8_t longRun[] = {0x81, 9};  // 128 times 9
  EXPECT_EQ(UnpackBitsRow(longRun, sizeof longRun, guarded, 1, 4), 4u);
  EXPECT_EQ(guarded[4], 0xAA);
  const uint8_t longLiteral[] = {5, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(UnpackBitsRow(longLiteral, sizeof longLiteral, guarded, 1, 4), 4u);
  EXPECT_EQ(guarded[4], 0xAA);

  // Bytes that run out in the middle of a run end the row.
  const uint8_t cut[] = {4, 1, 2};
  uint8_t strided[12] = {};
  EXPECT_EQ(UnpackBitsRow(cut, sizeof cut, strided, 4, 3), 2u);
  EXPECT_EQ(strided[4], 2);
  const uint8_t cutRepeat[] = {0xFE};
  EXPECT_EQ(UnpackBitsRow(cutRepeat, sizeof cutRepeat, strided, 4, 3), 0u);
}

// Layers ----------------------------------------------------------------------------

struct LayerFixture {
  LayerFixture() : renderer(std::make_shared<CNullRenderer>()), layerFactory(renderer) {}
  bool Load(const Bytes& bytes) {
    test::MemoryFile file(bytes);
    return loader.LoadLayers(layers, width, height, &file, &layerFactory, &surfaceFactory);
  }
  std::shared_ptr<CNullRenderer> renderer;
  CLayerFactory layerFactory;
  CSurfaceFactory surfaceFactory;
  CPsdLoader loader;
  CPsdLoader::LayerList layers;
  int32_t width = 0, height = 0;
};

test::PsdLayer Layer(int32_t left, int32_t top, int32_t width, int32_t height, bool withAlpha, bool packBits,
                     const std::string& name) {
  test::PsdLayer layer;
  layer.left = left, layer.top = top, layer.right = left + width, layer.bottom = top + height;
  layer.packBits = packBits;
  layer.name = name;
  if (withAlpha) layer.channels.push_back({-1, Bytes(size_t(width) * height, 255)});
  for (int16_t id = 0; id < 3; ++id) layer.channels.push_back({id, Plane(width, height, id + left)});
  return layer;
}

TEST(CPsdLoader, LayersKeepTheirPlacePixelsAndModes) {
  test::PsdDocument document = Document(3, false, 40, 30);
  document.layers.push_back(Layer(0, 0, 40, 30, true, false, "bg"));       // name of 2: one padding byte
  document.layers.push_back(Layer(5, 7, 9, 4, true, true, "abc"));         // name of 3: none
  document.layers.push_back(Layer(-3, 20, 6, 5, false, true, "edge"));     // beyond the canvas, no alpha
  document.layers.push_back(Layer(10, 10, 0, 5, true, false, "nothing"));  // zero width
  document.layers[0].blendKey = "mul ";
  document.layers[1].blendKey = "scrn";
  document.layers[1].opacity = 128;
  document.layers[1].extraInfo = true;
  document.layers[2].blendKey = "diff";
  document.layers[2].maskData = Bytes(20, 0x42);  // a layer mask with data
  document.negativeLayerCount = true;

  LayerFixture f;
  ASSERT_FALSE(f.Load(test::WritePsd(document)));
  EXPECT_EQ(f.width, 40);
  EXPECT_EQ(f.height, 30);
  ASSERT_EQ(f.layers.size(), 4u);
  const int32_t modes[] = {2, 4, 0, 0};
  const int32_t alphas[] = {255, 128, 255, 255};
  for (size_t i = 0; i < 4; ++i) {
    const test::PsdLayer& written = document.layers[i];
    const auto& [name, layer] = f.layers[i];
    EXPECT_EQ(name, written.name);
    EXPECT_EQ(layer->GetX(), written.left);
    EXPECT_EQ(layer->GetY(), written.top);
    EXPECT_EQ(layer->GetBlendMode(), modes[i]) << name;
    EXPECT_EQ(layer->GetAlpha(), alphas[i]) << name;
    std::shared_ptr<ISurface> surface = layer->GetSurface();
    ASSERT_NE(surface, nullptr);
    const int32_t width = written.right - written.left, height = written.bottom - written.top;
    if (width == 0) {
      EXPECT_EQ(surface->GetRow(0), nullptr);
      continue;
    }
    EXPECT_EQ(surface->GetPixelBits(),
              written.channels.size() == 3 ? ISurface::PIXEL_X8R8G8B8 : ISurface::PIXEL_A8R8G8B8);
    ASSERT_EQ(surface->GetWidth(), width);
    ASSERT_EQ(surface->GetHeight(), height);
    const size_t colour = written.channels.size() - 3;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t at = size_t(y) * width + x;
        ASSERT_EQ(PixelAt(*surface, x, y),
                  Bgra(written.channels[colour + 2].plane[at], written.channels[colour + 1].plane[at],
                       written.channels[colour].plane[at], 255))
            << name << " " << x << "," << y;
      }
  }
}

TEST(CPsdLoader, LayerSectionEdgeCases) {
  LayerFixture f;
  test::PsdDocument empty = Document(3, false);
  empty.emptyLayerSection = true;  // the count must not be read from the merged data
  EXPECT_FALSE(f.Load(test::WritePsd(empty)));
  EXPECT_TRUE(f.layers.empty());

  test::PsdDocument none = Document(3, false);  // a section holding zero layers
  EXPECT_FALSE(f.Load(test::WritePsd(none)));
  EXPECT_TRUE(f.layers.empty());

  test::PsdDocument masked = Document(3, false);
  masked.layers.push_back(Layer(0, 0, 4, 4, true, false, "a"));
  masked.layers.push_back(Layer(0, 0, 4, 4, true, false, "b"));
  masked.layers[1].channels[0].id = -2;  // a user mask fails the whole read
  EXPECT_TRUE(f.Load(test::WritePsd(masked)));
  EXPECT_TRUE(f.layers.empty());

  test::PsdDocument inverted = Document(3, false);
  inverted.layers.push_back(Layer(0, 0, 4, 4, true, false, "a"));
  std::swap(inverted.layers[0].left, inverted.layers[0].right);  // negative width
  inverted.layers[0].channels = {};
  EXPECT_TRUE(f.Load(test::WritePsd(inverted)));
}

TEST(CPsdLoader, ChannelLengthsAreCheckedAgainstTheData) {
  test::PsdDocument document = Document(3, false);
  document.layers.push_back(Layer(0, 0, 5, 3, true, false, "a"));
  const Bytes bytes = test::WritePsd(document);
  // The first channel's length field follows the rectangle and the channel count.
  const size_t recordStart = 26 + 4 + 4 + 4 + 4 + 4 + 2;
  const size_t lengthAt = recordStart + 16 + 2 + 2;
  ASSERT_EQ(bytes[lengthAt + 3], 2 + 15);
  for (uint8_t wrong : {uint8_t{2 + 14}, uint8_t{2 + 16}, uint8_t{1}}) {
    Bytes changed = bytes;
    changed[lengthAt + 3] = wrong;
    LayerFixture f;
    EXPECT_TRUE(f.Load(changed)) << int(wrong);
    EXPECT_TRUE(f.layers.empty());
  }
}

TEST(CPsdLoader, DamagedLayerFilesFailCleanly) {
  test::PsdDocument document = Document(3, true, 6, 4);
  document.layers.push_back(Layer(1, 1, 4, 3, true, true, "one"));
  document.layers.push_back(Layer(0, 0, 6, 4, false, false, "two"));
  document.layers[1].extraInfo = true;
  const Bytes bytes = test::WritePsd(document);
  // The layer reader needs the file up to the end of the layer section (its length
  // sits at offset 38, after the header, the colour-mode data and the resources).
  const size_t sectionEnd =
      42 + (size_t(bytes[38]) << 24 | size_t(bytes[39]) << 16 | size_t(bytes[40]) << 8 | bytes[41]);
  const Bytes layerPart(bytes.begin(), bytes.begin() + static_cast<long>(sectionEnd));
  test::ExpectTruncationsFailAndFlipsAreSafe(layerPart, [](const Bytes& b) {
    LayerFixture f;
    const bool failed = f.Load(b);
    if (failed) {
      EXPECT_TRUE(f.layers.empty());
    }
    return failed;
  });
}

// Layer weight ----------------------------------------------------------------------
// The layer reader weighs a file's layers before it allocates them, as the merged
// image is weighed: a layer takes pixels only from channel data that is all there, and
// the layers of one file together take no more than one picture may.

using PsdBytes = std::vector<uint8_t>;

void PutBig(PsdBytes& out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

struct RecordOfLayer {
  uint32_t top, left, bottom, right;
  // Channel id and its whole data block (compression, then the plane).
  std::vector<std::pair<int16_t, PsdBytes>> channels;
};

// A file of the header and the layer section alone (no merged image): with one record
// and no channels, 87 bytes.
PsdBytes LayersOnlyFile(const std::vector<RecordOfLayer>& records) {
  PsdBytes info;
  PutBig(info, static_cast<uint32_t>(records.size()), 2);
  for (const RecordOfLayer& record : records) {
    for (uint32_t side : {record.top, record.left, record.bottom, record.right}) PutBig(info, side, 4);
    PutBig(info, static_cast<uint32_t>(record.channels.size()), 2);
    for (const auto& [id, block] : record.channels) {
      PutBig(info, static_cast<uint16_t>(id), 2);
      PutBig(info, static_cast<uint32_t>(block.size()), 4);
    }
    for (char c : std::string("8BIMnorm")) info.push_back(static_cast<uint8_t>(c));
    for (uint8_t b : {255, 0, 0, 0}) info.push_back(b);  // opacity, clipping, flags, filler
    PutBig(info, 9, 4);                                  // extra data:
    PutBig(info, 0, 4);                                  // no mask data,
    PutBig(info, 0, 4);                                  // no blending ranges,
    info.push_back(0);                                   // an empty name
  }
  for (const RecordOfLayer& record : records)
    for (const auto& channel : record.channels)
      info.insert(info.end(), channel.second.begin(), channel.second.end());

  PsdBytes file;
  for (char c : std::string("8BPS")) file.push_back(static_cast<uint8_t>(c));
  PutBig(file, 1, 2);                                       // version
  file.insert(file.end(), 6, 0);                            // reserved
  PutBig(file, 3, 2);                                       // channels
  PutBig(file, 16, 4);                                      // height
  PutBig(file, 16, 4);                                      // width
  PutBig(file, 8, 2);                                       // depth
  PutBig(file, 3, 2);                                       // RGB
  PutBig(file, 0, 4);                                       // colour-mode data
  PutBig(file, 0, 4);                                       // image resources
  PutBig(file, static_cast<uint32_t>(info.size() + 4), 4);  // layer and mask section
  PutBig(file, static_cast<uint32_t>(info.size()), 4);      // layer information
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

// A PackBits plane of zeros as small as the reader takes for its size: 128 values per
// two bytes.
PsdBytes SmallestPackBitsPlane(uint32_t width, uint32_t height) {
  const uint32_t runs = (width + 127) / 128;
  PsdBytes block;
  PutBig(block, 1, 2);
  for (uint32_t y = 0; y < height; ++y) PutBig(block, runs * 2, 2);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t r = 0; r < runs; ++r) block.insert(block.end(), {0x81, 0});
  return block;
}

struct LayerReading {
  // Far below what any of the cases would take if allocated, far above what they take.
  static constexpr double kLimit = 64.0 * 1024 * 1024;
  LayerReading()
      : renderer(std::make_shared<CNullRenderer>()), layerFactory(renderer), surfaceFactory(kLimit) {}
  bool Load(const PsdBytes& bytes) {
    test::MemoryFile file(bytes);
    int32_t width = 0, height = 0;
    return loader.LoadLayers(layers, width, height, &file, &layerFactory, &surfaceFactory);
  }
  std::shared_ptr<CNullRenderer> renderer;
  CLayerFactory layerFactory;
  test::WeighingSurfaceFactory surfaceFactory;
  CPsdLoader loader;
  CPsdLoader::LayerList layers;
};

// A layer without a plane of colour or alpha describes no pixel, whatever rectangle it
// claims: it is read, at its place, without pixels.
TEST(CPsdLoaderLayerWeight, ALayerWithoutChannelsTakesNoPixelsHoweverLarge) {
  constexpr uint32_t kMax = 0x7fffffff;
  const struct {
    const char* what;
    RecordOfLayer record;
    size_t count;
  } cases[] = {
      {"the whole int range", {0, 0, kMax, kMax, {}}, 1},
      {"the largest picture", {0, 0, 16384, 16383, {}}, 1},
      {"the largest picture, placed", {7, 9, 16384 + 7, 16383 + 9, {}}, 1},
      {"several records of the largest picture", {0, 0, 16384, 16383, {}}, 12},
      // A plane that has no place in a pixel (here id 5) describes none either.
      {"only a plane without a place",
       {0, 0, 3, 4, {{5, PsdBytes{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PsdBytes file = LayersOnlyFile(std::vector<RecordOfLayer>(c.count, c.record));
    if (c.count == 1 && c.record.channels.empty()) {
      EXPECT_EQ(file.size(), 87u);
    }
    LayerReading reading;
    EXPECT_FALSE(reading.Load(file));
    EXPECT_EQ(reading.surfaceFactory.Asked(), 0);
    EXPECT_EQ(reading.layers.size(), c.count);
    for (const auto& [name, layer] : reading.layers) {
      EXPECT_EQ(layer->GetX(), static_cast<int32_t>(c.record.left));
      EXPECT_EQ(layer->GetY(), static_cast<int32_t>(c.record.top));
      ASSERT_NE(layer->GetSurface(), nullptr);
      EXPECT_EQ(layer->GetSurface()->GetWidth(), 0);
      EXPECT_EQ(layer->GetSurface()->GetRow(0), nullptr);
    }
  }
}

// Layers whose data is all there are refused together when they would take more than
// one picture may, before any of them is allocated.
TEST(CPsdLoaderLayerWeight, TheLayersOfAFileTogetherStayWithinOnePicture) {
  const RecordOfLayer half{0, 0, 8192, 16384, {{-1, SmallestPackBitsPlane(16384, 8192)}}};
  const RecordOfLayer pixel{0, 0, 1, 1, {{-1, SmallestPackBitsPlane(1, 1)}}};
  const RecordOfLayer small{3,
                            4,
                            3 + 512,
                            4 + 1024,
                            {{-1, SmallestPackBitsPlane(1024, 512)}, {0, SmallestPackBitsPlane(1024, 512)}}};
  const struct {
    const char* what;
    std::vector<RecordOfLayer> records;
    bool read;
    double asked;
  } cases[] = {
      {"one ordinary layer", {small}, true, 1024.0 * 512 * 4},
      {"two ordinary layers", {small, pixel, small}, true, 2 * 1024.0 * 512 * 4 + 4},
      {"two halves and a pixel more than one picture", {half, half, pixel}, false, 0},
      {"three halves", {half, half, half}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayerReading reading;
    EXPECT_EQ(reading.Load(LayersOnlyFile(c.records)), !c.read);
    EXPECT_EQ(reading.surfaceFactory.Asked(), c.asked);
    EXPECT_EQ(reading.layers.size(), c.read ? c.records.size() : 0u);
  }
}

}  // namespace
}  // namespace velmora
