// Drawing a frame asks the engine's stop check between its layers, every so many pixels
// (classes/layer/drawingstop.h), with either renderer: once the check answers that the
// program is to end the rest of the frame is not drawn, and a frame after it draws whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/layer/drawingstop.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

constexpr int kFullScreenLayers = 40;
constexpr int64_t kFullScreenArea = 800 * 600;

class DrawingStopTest : public test::OnBothRenderers<test::EngineFixture> {
 protected:
  // The game's own full-screen layers, green but for the top one, red.
  void SetUp() override {
    std::string script;
    for (int i = 0; i < kFullScreenLayers; ++i)
      script += "[lyc id=l" + std::to_string(100 + i) +
                " width=800 height=600 color=" + (i + 1 == kFullScreenLayers ? "FF0000" : "00FF00") + "]\n";
    game.Write("main.iet", script + "[flip]\n[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    engine->stage->drawStop = [this] {
      ++asks;
      return stop;
    };
  }

  int asks = 0;
  bool stop = false;
};

TEST_P(DrawingStopTest, AFrameAsksTheStopCheckAndGivesWay) {
  engine->Draw();
  EXPECT_EQ(asks, static_cast<int>(kFullScreenLayers * kFullScreenArea / CDrawingStop::kPixelsBetweenChecks));
  EXPECT_EQ(ScreenPixel(400, 300), 0xFF0000);

  // The top layer moves: the frame is drawn, and gives way at the first ask.
  stop = true;
  asks = 0;
  Tag("lyprop", {{"id", "l" + std::to_string(100 + kFullScreenLayers - 1)}, {"left", "1"}});
  Tag("flip");
  engine->Draw();
  EXPECT_EQ(asks, 1);
  EXPECT_EQ(ScreenPixel(400, 300), 0x00FF00);

  // Nothing moved, but the frame before was left unfinished.
  stop = false;
  asks = 0;
  engine->Draw();
  EXPECT_GT(asks, 0);
  EXPECT_EQ(ScreenPixel(400, 300), 0xFF0000);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawingStopTest, test::BothRenderers(), test::RendererName);

}  // namespace
}  // namespace velmora
