// Scenes composed with the layer tags by the real engine program, written by savess
// and compared with pictures the test computes, within two steps per channel: the
// software layers resample even an unmoved picture bilinearly, which costs up to two
// steps at its edges and ramps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/file/cfile.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "tests/support/engine_runner.h"
#include "tests/support/image_writers.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kTolerance = 2;

class GoldenPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 40 x 30 picture of the game: a vertical ramp of green.
    test::PngPicture box;
    box.width = 40;
    box.height = 30;
    box.colourType = 2;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        box.rows.push_back(0x10);
        box.rows.push_back(static_cast<uint8_t>(y * 8));
        box.rows.push_back(0xE0);
      }
    const test::Bytes bytes = test::WritePng(box);
    game.Write("box.png", std::string(bytes.begin(), bytes.end()));
    // A grey rule of 8 x 8 levels, tiled over the screen.
    test::PngPicture rule;
    rule.width = rule.height = 8;
    for (int i = 0; i < 64; ++i) rule.rows.push_back(static_cast<uint8_t>(i * 4));
    const test::Bytes ruleBytes = test::WritePng(rule);
    game.Write("rule.png", std::string(ruleBytes.begin(), ruleBytes.end()));
  }

  // Runs main.iet and reads the screenshot it saved as "golden.png".
  bool RunAndRead(const std::string& script, bool software, CSurface& shot) {
    game.WriteSystemIni({{"WIDTH", std::to_string(kWidth)},
                         {"HEIGHT", std::to_string(kHeight)},
                         {"FORCE_SOFTWARE_RENDER", software ? "1" : "0"},
                         {"DEBUG_MODE", "1"},
                         {"DEBUG_LEVEL", "1"}});
    game.Write("main.iet", script + "[takess]\n[savess file=golden]\n[exit]\n");
    test::EngineRun run = test::RunEngine(game);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
    CFile file;
    if (file.Open((game.path() / "golden.png").string().c_str())) return false;
    return !CPng().Load(&shot, &file);
  }

  // The expected scene: the background, the ramp at (100, 50) and a red half-alpha box
  // at (200, 120) of 60 x 40.
  static void DrawExpected(CSurface& picture) {
    picture.Init(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 0);
    picture.Fill(0xFF204080);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        reinterpret_cast<uint32_t*>(picture.GetRow(50 + y))[100 + x] = 0xFF1000E0u | (y * 8u) << 8;
    for (int y = 120; y < 160; ++y)
      for (int x = 200; x < 260; ++x) {
        // 0x80 of red over the background, per channel rounded.
        auto mix = [](uint32_t over, uint32_t under) { return (over * 128 + under * 127 + 127) / 255; };
        reinterpret_cast<uint32_t*>(picture.GetRow(y))[x] =
            0xFF000000u | mix(0xFF, 0x20) << 16 | mix(0, 0x40) << 8 | mix(0, 0x80);
      }
  }
  static bool InBlend(int32_t x, int32_t y) { return x > 200 && x < 259 && y > 120 && y < 159; }
  // The one-pixel rings along the layers' edges, where the resampler mixes in the
  // transparent outside, are compared by the sharper tests of the layers.
  static bool OnEdge(int32_t x, int32_t y) {
    auto ring = [x, y](int32_t left, int32_t top, int32_t right, int32_t bottom) {
      const bool inside = x >= left - 1 && x <= right && y >= top - 1 && y <= bottom;
      const bool core = x > left && x < right - 1 && y > top && y < bottom - 1;
      return inside && !core;
    };
    return ring(100, 50, 140, 80) || ring(200, 120, 260, 160);
  }
  static bool Opaque(int32_t x, int32_t y) { return !OnEdge(x, y) && !InBlend(x, y); }

  test::GameFolder game;
};

const char* const kScene =
    "[lyc id=bg width=320 height=240 color=204080]\n"
    "[lyc id=things.box file=box.png]\n"
    "[lyprop id=things.box left=100 top=50]\n"
    "[lyc id=things.half width=60 height=40 color=80FF0000]\n"
    "[lyprop id=things.half left=200 top=120]\n";

// Both renderers: forced software rendering, and the hardware renderer over GL (which
// falls back to software where no GL context can be had).
TEST_F(GoldenPicturesTest, ALayeredSceneIsShownAfterTheFlip) {
  for (const bool software : {true, false}) {
    // The capture shows the frame presented last: a short wait lets the new screen be
    // presented first.
    for (const char* show : {"[trans type=0]\n[wait time=50]\n", "[trans type=1 time=100]\n[wait time=50]\n",
                             "[trans type=2 time=100 rule=rule.png vague=64]\n[wait time=50]\n"}) {
      SCOPED_TRACE(testing::Message() << show << (software ? " software" : " hardware"));
      CSurface shot, expected;
      ASSERT_TRUE(RunAndRead(std::string(kScene) + show, software, shot));
      DrawExpected(expected);
      ASSERT_EQ(shot.GetWidth(), kWidth);
      ASSERT_EQ(shot.GetHeight(), kHeight);
      auto exact = test::ComparePictures("golden-opaque", expected, shot, kTolerance, Opaque);
      EXPECT_EQ(exact.pixelsOverTolerance, 0) << exact.writtenTo;
      auto blended = test::ComparePictures("golden-blend", expected, shot, kTolerance, InBlend);
      EXPECT_EQ(blended.pixelsOverTolerance, 0) << blended.writtenTo;
    }
  }
}

TEST_F(GoldenPicturesTest, BackPageChangesStayHiddenUntilTheFlip) {
  CSurface shot, expected;
  // The scene is flipped in, then changed on the back page only: the capture shows the
  // first scene.
  ASSERT_TRUE(RunAndRead(std::string(kScene) + "[flip]\n[lyprop id=things.box left=0]\n[lydel id=bg]\n"
                                               "[wait time=50]\n",
                         true, shot));
  DrawExpected(expected);
  auto exact = test::ComparePictures("golden-back-page", expected, shot, kTolerance, Opaque);
  EXPECT_EQ(exact.pixelsOverTolerance, 0) << exact.writtenTo;
}

}  // namespace
}  // namespace velmora
