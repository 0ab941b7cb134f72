/*
 * Tests the layer tags on a started engine, checking the results through the layer tree, the
 * surface manager's reference counts, the log and the per-id tag records in saveData. Each test
 * builds tags through Tag, which hands one script block to ProcessTag, and then inspects the
 * outcome. Passing engineIssued marks a tag as replayed, and a replayed tag records nothing.
 * ReplayRecords rebuilds the tree from those records, and one test checks that a torn-down screen
 * comes back from them. The picture tests run once per renderer, and the last test drives
 * CSaveData's storing and erasing directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"

namespace velmora {
namespace {

class LayerTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    // The boot script is only a comment line, so Start must report no failure, and the first Log
    // call drains the boot messages so each test sees only its own lines.
    game.Write("main.iet", "; boot\n");
    ASSERT_FALSE(Start());
    Log();
  }
  void Tag(const std::string& command, const CScriptBlock::Params& params, bool engineIssued = false) {
    CScriptBlock block(command, 3);
    block.params = params;
    engine->ProcessTag(block, engineIssued);
  }
  // A picture file of one colour; grey pictures are 8-bit.
  void WritePicture(const std::string& name, int width, int height, bool grey) {
    test::PngPicture png;
    png.width = width;
    png.height = height;
    // Colour type 0 is grey with one byte per pixel and 2 is RGB with three, so an 8 x 8 grey
    // picture gets 64 bytes of 0x40 and an RGB one gets 192.
    png.colourType = grey ? 0 : 2;
    png.rows.assign(static_cast<size_t>(width * height * (grey ? 1 : 3)), 0x40);
    const test::Bytes bytes = test::WritePng(png);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Takes a dotted path and gives nullptr when no layer is there, which the tests rely on to see
  // that a layer was not made or has gone.
  std::shared_ptr<CVelmoraLayer> Node(const std::string& path) {
    return engine->stage->root->FindLayer(path);
  }
  std::vector<std::string> Commands(const std::string& id) {
    std::vector<std::string> commands;
    for (const CScriptBlock& block : engine->saveData->layerRecords[id]) commands.push_back(block.command);
    return commands;
  }
  CStage& Stage() { return *engine->stage; }
};

// A pixel of a picture, read while it is locked (a texture's rows are reachable then
// only).
int32_t PixelOf(ISurface& surface, int32_t x, int32_t y) {
  surface.Lock();
  const int32_t pixel = surface.GetPixel(CPoint(x, y));
  surface.Unlock();
  return pixel;
}

class LayerPictures : public test::OnBothRenderers<LayerTagsTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, LayerPictures, test::BothRenderers(), test::RendererName);

// The colour text alone picks the format: six digits give X8R8G8B8, while the other forms give
// A8R8G8B8 with the alpha the expected pixel shows.
TEST_P(LayerPictures, PlainColourLayersTakeTheirFormatFromTheColourText) {
  struct Case {
    const char* color;
    ISurface::PIXEL_BITS format;
    int32_t pixel;
  } cases[] = {
      {"FF0000", ISurface::PIXEL_X8R8G8B8, 0x00FF0000},
      {"80FF0000", ISurface::PIXEL_A8R8G8B8, static_cast<int32_t>(0x80FF0000u)},
      {"0xFF0000", ISurface::PIXEL_A8R8G8B8, 0x00FF0000},
      {"000000000000FF", ISurface::PIXEL_A8R8G8B8, 0xFF},
  };
  for (const Case& c : cases) {
    // The same id is reused on every pass, so each lyc replaces the previous box.
    Tag("lyc", {{"id", "box"}, {"width", "100"}, {"height", "50"}, {"color", c.color}});
    auto node = Node("box");
    ASSERT_NE(node, nullptr) << c.color;
    ASSERT_EQ(node->GetKind(), CLayerSet::KIND_LAYER);
    EXPECT_EQ(node->GetSurface()->GetPixelBits(), c.format) << c.color;
    // Reading the far corner (99, 49) shows the whole 100 x 50 area was filled, and the anchor
    // sits at half the size, 50 and 25.
    EXPECT_EQ(PixelOf(*node->GetSurface(), 99, 49), c.pixel) << c.color;
    EXPECT_EQ(node->PeekBack()->GetAnchorX(), 50);
    EXPECT_EQ(node->PeekBack()->GetAnchorY(), 25);
    EXPECT_EQ(node->GetX(), 0);
  }
  EXPECT_TRUE(Log().size() > 0);
}

TEST_P(LayerPictures, JpegPicturesMakeLayers) {
  test::Bytes rgb;
  // 16 x 8 pixels of one colour; JPEG is lossy, so the checks below allow a difference of 4 per
  // channel.
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {0x20, 0x80, 0xE0});
  const test::Bytes jpeg = test::WriteJpeg(16, 8, 3, rgb);
  game.Write("pic.jpg", std::string(jpeg.begin(), jpeg.end()));
  Tag("lyc", {{"id", "b"}, {"file", "pic.jpg"}});
  // The unsupported-format report must not appear, which shows the decoder took the file.
  for (const std::string& line : Log()) EXPECT_EQ(line.find("非対応形式"), std::string::npos) << line;
  ASSERT_NE(Node("b"), nullptr);
  Stage().Flip();
  engine->Draw();
  // (8, 4) is the middle of the picture, away from any edge where the compression could blur.
  const int32_t shown = ScreenPixel(8, 4);
  EXPECT_NEAR(shown >> 16, 0x20, 4);
  EXPECT_NEAR(shown >> 8 & 0xFF, 0x80, 4);
  EXPECT_NEAR(shown & 0xFF, 0xE0, 4);
}

// Here the renderers differ by design: the software kernels skip a picture of 8 bits
// (it has no colour to blend), while the device draws it as black with its values as
// alpha.
TEST_P(LayerPictures, AnEightBitPictureIsSkippedInSoftwareAndDrawnBlackByTheDevice) {
  WritePicture("grey.png", 8, 8, true);  // 0x40 everywhere
  Tag("lyc", {{"id", "bg"}, {"width", "800"}, {"height", "600"}, {"color", "FFFFFF"}});
  Tag("lyc", {{"id", "grey"}, {"file", "grey.png"}});
  Stage().Flip();
  engine->Draw();
  const int32_t shown = ScreenPixel(4, 4);
  if (GetRenderer() == test::Renderer::kSoftware) {
    EXPECT_EQ(shown, 0xFFFFFF);
  } else {
    // White under black of alpha 0x40: 255 - 0x40 = 0xBF in each channel.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(shown >> shift & 0xFF, 0xBF, 1) << shift;
  }
  // (20, 20) lies outside the 8 x 8 picture, so only the white background shows there on either
  // renderer.
  EXPECT_EQ(ScreenPixel(20, 20), 0xFFFFFF);
}

TEST_F(LayerTagsTest, SizesAndColoursOutOfRangeMakeNoLayer) {
  // The cases are a zero width, a negative width, a size too large, a nine-digit colour and no
  // colour at all.
  const CScriptBlock::Params bad[] = {
      {{"id", "x"}, {"width", "0"}, {"height", "50"}, {"color", "FF0000"}},
      {{"id", "x"}, {"width", "-3"}, {"height", "50"}, {"color", "FF0000"}},
      {{"id", "x"}, {"width", "100000"}, {"height", "100000"}, {"color", "FF0000"}},
      {{"id", "x"}, {"width", "10"}, {"height", "10"}, {"color", "123456789"}},
      {{"id", "x"}, {"width", "10"}, {"height", "10"}},
  };
  for (const auto& params : bad) {
    Tag("lyc", params);
    EXPECT_EQ(Node("x"), nullptr);
  }
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  // Only the last case is checked: with no colour the tag falls back to loading a file, and the
  // file is empty.
  EXPECT_EQ(log.back(), "main.iet(3): [lyc file=\"\"] 指定されたファイルは見つからないか、非対応形式です。");
  EXPECT_TRUE(engine->saveData->layerRecords["x"].empty());
}

TEST_F(LayerTagsTest, MasksMustBeEightBitAndAFailingMaskKeepsTheOldLayer) {
  WritePicture("bg.png", 8, 8, false);
  WritePicture("grey.png", 8, 8, true);
  WritePicture("colour.png", 8, 8, false);
  Tag("lyc", {{"id", "bg"}, {"file", "bg.png"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
  auto old = Node("bg");
  ASSERT_NE(old, nullptr);
  // The tag gives both a file and a 2 x 2 colour, and the layer has the file's width of 8.
  EXPECT_EQ(old->GetWidth(), 8);  // the file wins over the plain colour

  Tag("lyc", {{"id", "bg"}, {"file", "bg.png"}, {"mask", "colour.png"}});
  // The failed tag leaves the very same layer object in place.
  EXPECT_EQ(Node("bg"), old);
  EXPECT_EQ(Log().back(),
            "main.iet(3): [lyc mask=\"colour.png\"] 指定されたファイルは見つからないか、非対応形式です。");
  // Neither picture of the failed tag stays in use: bg.png only by the old layer.
  EXPECT_EQ(Stage().surfaceManager->GetRefCount(old->GetSurface().get()), 1);
  EXPECT_EQ(Stage().surfaceManager->GetLoaded().count("colour.png"), 0u);

  Tag("lyc", {{"id", "bg"}, {"file", "bg.png"}, {"mask", "grey.png"}});
  // A grey mask is accepted and yields a new layer object in place of the old one.
  ASSERT_NE(Node("bg"), old);
  EXPECT_NE(Node("bg")->GetMask(), nullptr);
}

// An 8-bit mask that the layer cannot take (another size, or a picture of 8 bits) is
// no failure: the layer is made without it, and the mask is not kept in use.
TEST_F(LayerTagsTest, AnEightBitMaskTheLayerCannotTakeLeavesTheLayerWithoutIt) {
  WritePicture("bg.png", 8, 8, false);
  WritePicture("grey.png", 8, 8, true);
  WritePicture("small.png", 4, 4, true);
  const struct {
    const char* file;
    const char* mask;
  } cases[] = {{"bg.png", "small.png"}, {"grey.png", "grey.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // Deleting first gives each case a fresh start, and the Log call drains the deletion's
    // messages.
    Tag("lydel", {{"id", "bg"}});
    Log();
    Tag("lyc", {{"id", "bg"}, {"file", c.file}, {"mask", c.mask}});
    for (const std::string& line : Log()) EXPECT_EQ(line.find("非対応形式"), std::string::npos) << line;
    ASSERT_NE(Node("bg"), nullptr);
    EXPECT_EQ(Node("bg")->GetMask(), nullptr);
    EXPECT_EQ(Commands("bg"), std::vector<std::string>{"lyc"});
    // Only the layer's picture stays in use.
    EXPECT_EQ(Stage().surfaceManager->GetLoaded().size(), 1u);
  }
}

TEST_F(LayerTagsTest, RecordsFollowCreationPropertiesAndDeletion) {
  Tag("lyc", {{"id", "ui"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  Tag("lyc", {{"id", "menu.item"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  Tag("lyprop", {{"id", "menu.item"}, {"left", "10"}});
  Tag("lyprop", {{"id", "menu.item"}, {"top", "20"}, {"left", "15"}});
  Tag("setonclick", {{"id", "menu.item"}, {"label", "a"}});
  // This lyprop comes after setonclick yet merges into the lyprop record at index 1 instead of
  // being appended, as the expected list of three commands shows.
  Tag("lyprop", {{"id", "menu.item"}, {"alpha", "100"}});
  EXPECT_EQ(Commands("menu.item"), (std::vector<std::string>{"lyc", "lyprop", "setonclick"}));
  // The first lyprop set left to 10, the second set top to 20 and changed left to 15, and the
  // third adds alpha, all within this one record.
  const CScriptBlock& merged = engine->saveData->layerRecords["menu.item"][1];
  EXPECT_EQ(merged.params,
            (CScriptBlock::Params{{"id", "menu.item"}, {"left", "15"}, {"top", "20"}, {"alpha", "100"}}));
  EXPECT_EQ(Node("menu.item")->GetFadeAlpha(), 100);
  EXPECT_EQ(Node("menu.item")->PeekBack()->GetAlpha(), 100);

  // A replayed tag records nothing.
  Tag("lyprop", {{"id", "menu.item"}, {"rotate", "5"}}, true);
  // merged is a reference into the record list; nothing was appended since it was taken, so it
  // still points at the lyprop record.
  EXPECT_EQ(merged.params.count("rotate"), 0u);

  // Deleting a group drops the records of everything below it.
  Tag("lydel", {{"id", "menu"}});
  EXPECT_EQ(Node("menu"), nullptr);
  EXPECT_EQ(engine->saveData->layerRecords.count("menu.item"), 0u);
  EXPECT_EQ(Commands("ui"), (std::vector<std::string>{"lyc"}));
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  // The deletion ends with two report lines, the active size and then the cache size, both zero.
  EXPECT_EQ(log[log.size() - 1].rfind("Cache (0.000000MB): ", 0), 0u) << log.back();
  EXPECT_EQ(log[log.size() - 2].rfind("Active(0.000000MB): ", 0), 0u) << log[log.size() - 2];

  // lyc of an existing id starts its records anew.
  Tag("lyprop", {{"id", "ui"}, {"left", "1"}});
  Tag("lyc", {{"id", "ui"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  EXPECT_EQ(Commands("ui"), (std::vector<std::string>{"lyc"}));
}

// Only groups hold layers: a layer asked for below a picture is reported and leaves no
// record that a loaded game would replay.
TEST_F(LayerTagsTest, ALayerBelowAPictureIsReportedAndNotRecorded) {
  Tag("lyc", {{"id", "bg"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  Log();
  // bg is a plain colour layer, not a group, so bg.c is refused; bg.c.d is refused as well because
  // bg.c was never made.
  Tag("lyc", {{"id", "bg.c"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  Tag("lyc", {{"id", "bg.c.d"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  std::vector<std::string> reports;
  for (const std::string& line : Log())
    if (line.find("] グループ") != std::string::npos) reports.push_back(line);
  EXPECT_EQ(
      reports,
      (std::vector<std::string>{
          "main.iet(3): [lyc id=\"bg.c\"] グループではないレイヤーの下にはレイヤーを作成できません。",
          "main.iet(3): [lyc id=\"bg.c.d\"] グループではないレイヤーの下にはレイヤーを作成できません。"}));
  EXPECT_EQ(engine->saveData->layerRecords.count("bg.c"), 0u);
  EXPECT_EQ(engine->saveData->layerRecords.count("bg.c.d"), 0u);
  EXPECT_EQ(Commands("bg"), (std::vector<std::string>{"lyc"}));
  // Below a group, missing groups on the way are made as before.
  Tag("lyc", {{"id", "ui.menu.item"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  EXPECT_NE(Node("ui.menu.item"), nullptr);
  EXPECT_EQ(Commands("ui.menu.item"), (std::vector<std::string>{"lyc"}));
}

TEST_F(LayerTagsTest, PropertiesReachTheRootMessageLayersAndMissingLayersAreReported) {
  engine->debugLevel = 2;
  // "!" reaches the root's back layer and "~" reaches the message layer kept under the empty key.
  Tag("lyprop", {{"id", "!"}, {"left", "7"}});
  EXPECT_EQ(Stage().root->PeekBack()->GetX(), 7);
  Tag("lyprop", {{"id", "~"}, {"top", "9"}});
  EXPECT_EQ(Stage().messageLayers[""].layer->GetY(), 9);
  Tag("lyprop", {{"id", "nothing"}, {"left", "1"}});
  Tag("lydrag", {{"id", "nothing"}});
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(3): [lyprop id=\"nothing\"] 指定されたレイヤーが見つかりません。",
                       "main.iet(3): [lydrag id=\"nothing\"] 指定されたレイヤーが見つかりません。",
                   }));
  // The reports leave no record for the missing id.
  EXPECT_EQ(engine->saveData->layerRecords.count("nothing"), 0u);
  Tag("lyc", {{"id", "d"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}});
  Tag("lyprop", {{"id", "d"}, {"draggable", "false"}, {"clickablethreshold", "30"}});
  EXPECT_TRUE(Node("d")->IsDraggable());
  EXPECT_EQ(Node("d")->GetClickThreshold(), 30);
}

TEST_F(LayerTagsTest, AScreenBuiltAndTornDownComesBackFromItsRecords) {
  Tag("lyc", {{"id", "bg"}, {"width", "8"}, {"height", "8"}, {"color", "FF"}});
  Tag("lyprop", {{"id", "bg"}, {"left", "40"}, {"alpha", "128"}});
  Tag("lyc", {{"id", "a.face"}, {"width", "2"}, {"height", "2"}, {"color", "FF00"}});
  Tag("lyprop", {{"id", "a.face"}, {"top", "5"}});
  Tag("lyc", {{"id", "gone"}, {"width", "2"}, {"height", "2"}, {"color", "FF00"}});
  Tag("lydel", {{"id", "gone"}});
  // A copy of the records is kept so they can be compared after the replay, which must not add to
  // them.
  const auto records = engine->saveData->layerRecords;

  // A fresh empty root drops every layer, so whatever appears afterwards comes only from the
  // records.
  Stage().root = std::make_shared<CVelmoraLayer>(Stage().surfaceManager);
  engine->saveData->ReplayRecords("");
  Stage().Flip();
  EXPECT_EQ(engine->saveData->layerRecords, records);
  ASSERT_NE(Node("bg"), nullptr);
  EXPECT_EQ(Node("bg")->GetX(), 40);
  EXPECT_EQ(Node("bg")->GetAlpha(), 128);
  ASSERT_NE(Node("a.face"), nullptr);
  EXPECT_EQ(Node("a.face")->GetY(), 5);
  // gone was deleted before the copy was taken, so nothing brings it back.
  EXPECT_EQ(Node("gone"), nullptr);
}

TEST(SaveDataRecordsTest, StoringMergesByKeysAndErasingTakesOneOrAll) {
  CSaveData data(nullptr);
  auto block = [](const std::string& command, CScriptBlock::Params params) {
    CScriptBlock b(command, 1);
    b.params = std::move(params);
    return b;
  };
  // Records of the same command whose mode and type values both match are one record: the first
  // two differ in type and stay separate.
  data.StoreTagBlock(block("lyevent", {{"id", "x"}, {"mode", "disable"}, {"type", "0"}}), {"mode", "type"});
  data.StoreTagBlock(block("lyevent", {{"id", "x"}, {"mode", "disable"}, {"type", "1"}}), {"mode", "type"});
  // This block matches the first record on mode and type and replaces it, so the size stays 2 and
  // index 0 now holds n=2.
  data.StoreTagBlock(block("lyevent", {{"id", "x"}, {"mode", "disable"}, {"type", "0"}, {"n", "2"}}),
                     {"mode", "type"});
  ASSERT_EQ(data.layerRecords["x"].size(), 2u);
  EXPECT_EQ(data.layerRecords["x"][0].params.at("n"), "2");
  // With false a block that matches no record is dropped instead of appended.
  data.StoreTagBlock(block("lytween", {{"id", "x"}}), {}, false);  // no match, no append
  EXPECT_EQ(data.layerRecords["x"].size(), 2u);
  data.StoreTagBlock(block("lyprop", {{"left", "1"}}));  // no id: not stored
  EXPECT_EQ(data.layerRecords.count(""), 0u);

  // With the default keys the three lytween blocks for x fold into one record, making three
  // records in all.
  for (int i = 0; i < 3; ++i) data.StoreTagBlock(block("lytween", {{"id", "x"}, {"n", std::to_string(i)}}));
  EXPECT_EQ(data.layerRecords["x"].size(), 3u);  // folded into one lytween record
  data.layerRecords["x"].push_back(block("lytween", {{"id", "x"}}));
  // Only the lyevent whose type is 1 goes, leaving three records with type 0 first.
  data.EraseTagBlock("x", "lyevent", {{"type", "1"}}, false);
  ASSERT_EQ(data.layerRecords["x"].size(), 3u);
  EXPECT_EQ(data.layerRecords["x"][0].params.at("type"), "0");
  // Without extra arguments every lytween record goes, both the folded one and the pushed one.
  data.EraseTagBlock("x", "lytween");
  ASSERT_EQ(data.layerRecords["x"].size(), 1u);
  EXPECT_EQ(data.layerRecords["x"][0].command, "lyevent");
}

}  // namespace
}  // namespace velmora
