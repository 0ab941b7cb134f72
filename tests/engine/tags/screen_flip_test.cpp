// The game's own scene changed on its back pages and shown by a flip or a cross-fade,
// on both renderers: every change shows after it, whatever the depth of the layer, and
// nothing that did not change moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

constexpr int32_t kNone = 0x000000, kBoxA = 0xFF0000, kBoxB = 0x00FF00, kBoxC = 0x0000FF, kBoxE = 0xFFFF00,
                  kBoxD = 0xFFFFFF;

class ScreenFlipTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    // Five boxes in a row, two of them in a group and one two groups deep.
    Box("0", 0, 0, 800, 600, kNone);
    Box("g.a", 10, 10, 20, 20, kBoxA);
    Box("g.b", 40, 10, 20, 20, kBoxB);
    Box("c", 70, 10, 20, 20, kBoxC);
    Box("g.h.d", 160, 10, 20, 20, kBoxD);
    engine->stage->Flip();
    // The next screen: a moved, b gone, c hidden, e new in the group, d unchanged.
    Tag("lyprop", {{"id", "g.a"}, {"left", "100"}});
    Tag("lydel", {{"id", "g.b"}});
    Tag("lyprop", {{"id", "c"}, {"visible", "0"}});
    Box("g.e", 130, 10, 20, 20, kBoxE);
    Log();
  }
  void Box(const std::string& id, int32_t left, int32_t top, int32_t width, int32_t height, int32_t colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour));
    Tag("lyc",
        {{"id", id}, {"width", std::to_string(width)}, {"height", std::to_string(height)}, {"color", hex}});
    Tag("lyprop", {{"id", id}, {"left", std::to_string(left)}, {"top", std::to_string(top)}});
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      RunFrames(1);
      engine->Draw();
    }
  }
  // The colours at the middle of the six places, within the renderer's tolerance of
  // those expected.
  void ExpectRow(const int32_t (&expected)[6]) {
    const int32_t places[6] = {20, 50, 80, 110, 140, 170};
    const int32_t tolerance = test::PictureTolerance(GetRenderer());
    for (int i = 0; i < 6; ++i) {
      const int32_t shown = ScreenPixel(places[i], 20);
      for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs((shown >> shift & 0xFF) - (expected[i] >> shift & 0xFF)), tolerance)
            << "at x " << places[i] << ": " << std::hex << shown << " instead of " << expected[i];
    }
  }
};

class ScreenFlipPictures : public test::OnBothRenderers<ScreenFlipTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, ScreenFlipPictures, test::BothRenderers(), test::RendererName);

TEST_P(ScreenFlipPictures, AFlipShowsEveryChangeOfTheBackPages) {
  Frames(1);
  ExpectRow({kBoxA, kBoxB, kBoxC, kNone, kNone, kBoxD});
  Tag("flip");
  Frames(1);
  ExpectRow({kNone, kNone, kNone, kBoxA, kBoxE, kBoxD});
}

TEST_P(ScreenFlipPictures, ACrossFadeGoesFromTheOldScreenToTheNewOne) {
  Tag("trans", {{"type", "1"}, {"time", "160"}});
  Frames(1);
  ExpectRow({kBoxA, kBoxB, kBoxC, kNone, kNone, kBoxD});
  Frames(5);
  // Half way: each place between its old and its new colour, the unchanged one as it was.
  const int32_t shown = ScreenPixel(20, 20) >> 16;
  EXPECT_GT(shown, 0x40);
  EXPECT_LT(shown, 0xC0);
  EXPECT_EQ(ScreenPixel(170, 20) & 0xFF, ScreenPixel(170, 20) >> 16);
  Frames(6);
  EXPECT_EQ(engine->stage->transitionMode, 0);
  Frames(1);
  ExpectRow({kNone, kNone, kNone, kBoxA, kBoxE, kBoxD});
  // A change after the transition waits for the next flip.
  Tag("lyprop", {{"id", "g.h.d"}, {"left", "40"}});
  Frames(1);
  ExpectRow({kNone, kNone, kNone, kBoxA, kBoxE, kBoxD});
  Tag("flip");
  Frames(1);
  ExpectRow({kNone, kBoxD, kNone, kBoxA, kBoxE, kNone});
}

}  // namespace
}  // namespace velmora
