// The layer editing tag on real picture files: the private copy of shared pictures,
// the colour edits byte for byte on 32-bit and 8-bit pictures, drawing another layer
// in, its messages and its records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

class LayerEditTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    StartStopped();
    // 2 x 1 pictures: RGBA (blue, green, red, alpha in memory: 200,100,250,255 and
    // 0,128,255,10), and grey levels 100 and 250.
    WritePng("colour.png", 2, 1, 6, {250, 100, 200, 255, 255, 128, 0, 10});
    WritePng("grey.png", 2, 1, 0, {100, 250});
    WritePng("mask.png", 2, 1, 0, {255, 128});
    Log();
  }
  void WritePng(const std::string& name, int width, int height, int colourType, const Bytes& rows) {
    test::PngPicture png;
    png.width = width;
    png.height = height;
    png.colourType = colourType;
    png.rows = rows;
    const test::Bytes bytes = test::WritePng(png);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  std::shared_ptr<CVelmoraLayer> Node(const std::string& path) {
    return engine->stage->root->FindLayer(path);
  }
  // The picture's bytes, read while it is locked (a texture's rows are reachable then
  // only, a pitch apart that may be wider than a row).
  Bytes Pixels(const std::string& path) {
    std::shared_ptr<ISurface> surface = Node(path)->GetSurface();
    const size_t bytes = static_cast<size_t>(surface->GetWidth() * surface->GetBytesPerPixel());
    Bytes out;
    surface->Lock();
    for (int32_t y = 0; y < surface->GetHeight(); ++y)
      out.insert(out.end(), surface->GetRow(y), surface->GetRow(y) + bytes);
    surface->Unlock();
    return out;
  }
  uint32_t Pixel(const std::string& path, int32_t x, int32_t y) {
    const Bytes bytes = Pixels(path);
    const size_t at = (static_cast<size_t>(y) * Node(path)->GetSurface()->GetWidth() + x) * 4;
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  }
  CSurfaceManager& Manager() { return *engine->stage->surfaceManager; }
};

// The edits work on the pictures of either back-end.
class LayerEditPictures : public test::OnBothRenderers<LayerEditTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, LayerEditPictures, test::BothRenderers(), test::RendererName);

TEST_P(LayerEditPictures, ColourEditsChangeThePicturesBytes) {
  const struct {
    const char* mode;
    const char* color;
    Bytes expected;
  } cases[] = {
      {"negative", "", {55, 155, 5, 255, 255, 127, 0, 10}},
      {"add", "404040", {255, 164, 255, 255, 64, 192, 255, 10}},
      {"add", "10000000", {200, 100, 250, 255, 0, 128, 255, 26}},
      {"multiply", "FF8000", {0, 50, 249, 255, 0, 64, 254, 10}},
      {"nothing", "FFFFFF", {200, 100, 250, 255, 0, 128, 255, 10}},
  };
  for (const auto& c : cases) {
    Tag("lyc", {{"id", "pic"}, {"file", "colour.png"}});
    Tag("lyedit", {{"id", "pic"}, {"mode", c.mode}, {"color", c.color}});
    EXPECT_EQ(Pixels("pic"), c.expected) << c.mode << " " << c.color;
    // Even a mode that edits nothing works on a copy of its own, and is recorded.
    EXPECT_EQ(Manager().GetRefCount(Node("pic")->GetSurface().get()), 0);
    ASSERT_EQ(engine->saveData->layerRecords["pic"].size(), 2u);
    EXPECT_EQ(engine->saveData->layerRecords["pic"][1].params.at("mode"), c.mode);
  }
  Tag("lyedit", {{"id", "pic"}, {"mode", "negative"}});
  Tag("lyedit", {{"id", "pic"}, {"mode", "negative"}});
  EXPECT_EQ(Pixels("pic"), (Bytes{200, 100, 250, 255, 0, 128, 255, 10}));
  EXPECT_TRUE(Log().empty());
}

TEST_P(LayerEditPictures, EightBitPicturesAreAlphaValues) {
  const struct {
    const char* mode;
    const char* color;
    Bytes expected;
  } cases[] = {
      {"negative", "", {100, 250}},
      {"multiply", "FFFFFFFF", {100, 250}},
      {"add", "20FFFFFF", {132, 255}},
      {"blend", "", {100, 250}},  // nothing of colour can be drawn into it
  };
  Tag("lyc", {{"id", "src"}, {"file", "colour.png"}});
  for (const auto& c : cases) {
    Tag("lyc", {{"id", "grey"}, {"file", "grey.png"}});
    ASSERT_EQ(Node("grey")->GetSurface()->GetPixelBits(), ISurface::PIXEL_A8);
    Tag("lyedit", {{"id", "grey"}, {"mode", c.mode}, {"color", c.color}, {"src", "src"}});
    EXPECT_EQ(Pixels("grey"), c.expected) << c.mode;
  }
}

TEST_P(LayerEditPictures, AnEditedPictureIsTheLayersOwnAndTheCacheKeepsTheFile) {
  Tag("lyc", {{"id", "a"}, {"file", "colour.png"}});
  Tag("lyc", {{"id", "b"}, {"file", "colour.png"}});
  ASSERT_EQ(Node("a")->GetSurface(), Node("b")->GetSurface());
  const std::shared_ptr<ISurface> shared = Node("a")->GetSurface();
  EXPECT_EQ(Manager().GetRefCount(shared.get()), 2);
  const Bytes original = Pixels("a");

  Tag("lyedit", {{"id", "a"}, {"mode", "negative"}});
  EXPECT_NE(Node("a")->GetSurface(), shared);
  EXPECT_NE(Pixels("a"), original);
  EXPECT_EQ(Pixels("b"), original);
  EXPECT_EQ(Manager().GetRefCount(shared.get()), 1);

  // The last user edits a copy as well: the cache hands the file's own picture to the
  // next load once the layer has gone.
  Tag("lyedit", {{"id", "b"}, {"mode", "add"}, {"color", "FFFFFF"}});
  EXPECT_EQ(Manager().GetRefCount(shared.get()), 0);
  Tag("lydel", {{"id", "a"}});
  Tag("lydel", {{"id", "b"}});
  engine->stage->Flip();
  Tag("lyc", {{"id", "c"}, {"file", "colour.png"}});
  EXPECT_EQ(Pixels("c"), original);
}

TEST_F(LayerEditTest, TheCopyKeepsTheMask) {
  Tag("lyc", {{"id", "masked"}, {"file", "colour.png"}, {"mask", "mask.png"}});
  const std::shared_ptr<ISurface> mask = Node("masked")->GetMask();
  ASSERT_NE(mask, nullptr);
  Tag("lyedit", {{"id", "masked"}, {"mode", "negative"}});
  EXPECT_EQ(Node("masked")->GetMask(), mask);
  // The mask is still handed back once when the layer goes.
  EXPECT_EQ(Manager().GetRefCount(mask.get()), 1);
  Tag("lydel", {{"id", "masked"}});
  engine->stage->Flip();
  EXPECT_EQ(Manager().GetRefCount(mask.get()), 0);
}

TEST_P(LayerEditPictures, BlendDrawsTheSourceAtItsPlace) {
  Tag("lyc", {{"id", "canvas"}, {"width", "4"}, {"height", "2"}, {"color", "000000"}});
  Tag("lyc", {{"id", "dot"}, {"width", "1"}, {"height", "1"}, {"color", "FFFFFF"}});
  Tag("lyprop", {{"id", "dot"}, {"left", "2"}, {"top", "1"}});
  Tag("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "dot"}});
  auto white = [this](int32_t x, int32_t y) { return (Pixel("canvas", x, y) & 0xFFFFFF) == 0xFFFFFF; };
  EXPECT_TRUE(white(2, 1));
  EXPECT_FALSE(white(1, 1));
  EXPECT_FALSE(white(2, 0));

  Tag("lyprop", {{"id", "dot"}, {"left", "0"}, {"top", "0"}, {"visible", "0"}});
  Tag("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "dot"}});
  EXPECT_FALSE(white(0, 0));  // a hidden source draws nothing

  Tag("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "nosuch"}});
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "main.iet(3): [lyedit src=\"nosuch\"] 指定されたレイヤーが見つかりません。"});
  EXPECT_EQ(engine->saveData->layerRecords["canvas"].size(), 3u);  // lyc and two blends
}

// A source scaled, turned, clipped or masked is drawn through the software resampler
// from its picture, which on the hardware renderer is a texture: every row is read
// from where it lies in the locked texture.
TEST_P(LayerEditPictures, BlendResamplesAScaledSourceFromItsOwnRows) {
  // 4 x 4: red rises along x (0, 80, 160, 240), green along y.
  Bytes rows;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      rows.insert(rows.end(), {static_cast<uint8_t>(x * 80), static_cast<uint8_t>(y * 80), 0});
  WritePng("gradient.png", 4, 4, 2, rows);
  Tag("lyc", {{"id", "canvas"}, {"width", "8"}, {"height", "8"}, {"color", "000000"}});
  Tag("lyc", {{"id", "src"}, {"file", "gradient.png"}});
  Tag("lyprop", {{"id", "src"}, {"anchorx", "0"}, {"anchory", "0"}, {"xscale", "200"}, {"yscale", "200"}});
  Tag("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "src"}});
  // Doubled with the filter: red grows along the rows and green down the columns of
  // the block inside the resampler's edges.
  for (int32_t y = 1; y <= 5; ++y) {
    for (int32_t x = 1; x <= 5; ++x) {
      const uint32_t here = Pixel("canvas", x, y), right = Pixel("canvas", x + 1, y),
                     below = Pixel("canvas", x, y + 1);
      EXPECT_LT(here >> 16 & 0xFF, right >> 16 & 0xFF) << x << "," << y;
      EXPECT_LT(here >> 8 & 0xFF, below >> 8 & 0xFF) << x << "," << y;
    }
  }
  EXPECT_GE(Pixel("canvas", 6, 3) >> 16 & 0xFF, 200u);
  EXPECT_GE(Pixel("canvas", 3, 6) >> 8 & 0xFF, 200u);
}

TEST_F(LayerEditTest, MissingLayersAndPicturesAreReported) {
  Tag("lyc", {{"id", "group.child"}, {"file", "colour.png"}});
  Tag("lyedit", {{"id", "nosuch"}, {"mode", "negative"}});
  Tag("lyedit", {{"id", "group"}, {"mode", "negative"}});
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(3): [lyedit id=\"nosuch\"] 指定されたレイヤーが見つかりません。",
                       "main.iet(3): [lyedit id=\"group\"] このレイヤーにはサーフェイスがありません。",
                   }));
  EXPECT_TRUE(engine->saveData->layerRecords["nosuch"].empty());
  EXPECT_TRUE(engine->saveData->layerRecords["group"].empty());
}

}  // namespace
}  // namespace velmora
