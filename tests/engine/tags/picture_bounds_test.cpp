// Pictures from elsewhere (a thumbnail in the save folder, a download) in the layer tag,
// on both renderers: those beyond what the renderer can show or what their size
// allows to decode are refused from their headers, at once and at a small cost, and
// the game goes on; ordinary pictures of the same kinds are shown as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/peak_growth.h"

namespace velmora {
namespace {

class PictureBounds : public test::OnBothRenderers<test::EngineFixture> {
 protected:
  void SetUp() override {
    game.Write("main.iet", "; boot\n");
    ASSERT_FALSE(Start());
    Log();
  }
  void WriteFile(const std::string& name, const test::Bytes& bytes) {
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  bool Shows(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
  static bool Refused(const std::vector<std::string>& log) {
    for (const std::string& line : log)
      if (line.find("非対応形式") != std::string::npos) return true;
    return false;
  }
};
INSTANTIATE_TEST_SUITE_P(Renderers, PictureBounds, test::BothRenderers(), test::RendererName);

TEST_P(PictureBounds, JpegsBeyondTheBoundsAreRefusedAndOrdinaryProgressiveOnesShown) {
  const std::vector<std::string> refused{"scans.jpg", "wide.jpg"};
  WriteFile("scans.jpg", test::ManyScansJpeg());
  // Wider than the device's largest texture, and than the pictures the software
  // renderer takes.
  WriteFile("wide.jpg", test::WideScansJpeg());
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    const int64_t growth = test::PeakGrowthMiB([&] { Tag("lyc", {{"id", "bomb"}, {"file", name}}); });
    EXPECT_LT(growth, 64);
    EXPECT_TRUE(Refused(Log()));
    EXPECT_FALSE(Shows("bomb"));
  }

  test::Bytes rgb;
  for (int i = 0; i < 32 * 16; ++i) rgb.insert(rgb.end(), {0x20, 0x80, 0xE0});
  for (bool arithmetic : {false, true}) {
    SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
    const std::string name = arithmetic ? "arithmetic.jpg" : "huffman.jpg";
    WriteFile(name, test::WriteJpeg(32, 16, 3, rgb, {95, true, arithmetic}));
    Tag("lyc", {{"id", "pic"}, {"file", name}});
    EXPECT_FALSE(Refused(Log()));
    ASSERT_TRUE(Shows("pic"));
    engine->stage->Flip();
    engine->Draw();
    const int32_t shown = ScreenPixel(16, 8);
    EXPECT_NEAR(shown >> 16, 0x20, 4);
    EXPECT_NEAR(shown >> 8 & 0xFF, 0x80, 4);
    EXPECT_NEAR(shown & 0xFF, 0xE0, 4);
  }
}

TEST_P(PictureBounds, APngWithMegabytesOfTextsIsShownWithoutKeepingThem) {
  // 64 chunks that inflate to 4 MiB each: 610 MB kept before.
  WriteFile("texts.png", test::PngWithCompressedTexts(64, (4u << 20) - 16));
  const int64_t growth = test::PeakGrowthMiB([&] { Tag("lyc", {{"id", "texts"}, {"file", "texts.png"}}); });
  EXPECT_LT(growth, 64);
  EXPECT_FALSE(Refused(Log()));
  ASSERT_TRUE(Shows("texts"));
  engine->stage->Flip();
  engine->Draw();
  // RGBA 0x80 over the black screen.
  const int32_t shown = ScreenPixel(2, 2);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(shown >> shift & 0xFF, 0x40, 2) << shift;
}

}  // namespace
}  // namespace velmora
