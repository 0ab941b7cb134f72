// Scenes composed with the layer tags by the real engine program, written by savess
// and compared with pictures the test computes: the scene as the blend formulas give
// it, scaled by savess's own resample (whose source pixel is 65535 units, so that even
// a screenshot of the screen's size mixes each row and column with 1/256 of the one
// before). Forced software rendering must match exactly; the hardware renderer
// rounds its blends and may differ by one step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes/file/cfile.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "engine/stage/screenshotresample.h"
#include "tests/support/engine_runner.h"
#include "tests/support/image_writers.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;

int32_t Tolerance(bool software) {
  return software ? 0 : 1;
}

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

  // The expected screenshot: the background, the ramp at (100, 50) and a red box of
  // alpha 0x80 at (200, 120) of 60 x 40, scaled as savess scales a screenshot of the
  // screen's size.
  static void DrawExpected(CSurface& picture) {
    CSurface screen;
    screen.Init(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 0);
    screen.Fill(0xFF204080);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        reinterpret_cast<uint32_t*>(screen.GetRow(50 + y))[100 + x] = 0xFF1000E0u | (y * 8u) << 8;
    for (int y = 120; y < 160; ++y)
      for (int x = 200; x < 260; ++x) {
        // The normal blend: d + ((s - d) * a >> 8), the shift rounding toward minus
        // infinity.
        auto blend = [](int32_t over, int32_t under) {
          return static_cast<uint32_t>(under + (((over - under) * 0x80) >> 8));
        };
        reinterpret_cast<uint32_t*>(screen.GetRow(y))[x] =
            0xFF000000u | blend(0xFF, 0x20) << 16 | blend(0, 0x40) << 8 | blend(0, 0x80);
      }
    picture.Init(kWidth, kHeight, ISurface::PIXEL_X8R8G8B8, 0);
    ResampleScreenShot(0.0f, 0.0f, kWidth, kHeight, 0.0f, 0.0f, kWidth, kHeight, screen, picture);
  }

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
      auto compared = test::ComparePictures("golden-scene", expected, shot, Tolerance(software));
      EXPECT_EQ(compared.pixelsOverTolerance, 0) << compared.writtenTo;
    }
  }
}

TEST_F(GoldenPicturesTest, BackPageChangesStayHiddenUntilTheFlip) {
  for (const bool software : {true, false}) {
    SCOPED_TRACE(software ? "software" : "hardware");
    CSurface shot, expected;
    // The scene is flipped in, then changed on the back page only: the capture shows
    // the first scene.
    ASSERT_TRUE(RunAndRead(std::string(kScene) + "[flip]\n[lyprop id=things.box left=0]\n[lydel id=bg]\n"
                                                 "[wait time=50]\n",
                           software, shot));
    DrawExpected(expected);
    auto compared = test::ComparePictures("golden-back-page", expected, shot, Tolerance(software));
    EXPECT_EQ(compared.pixelsOverTolerance, 0) << compared.writtenTo;
  }
}

}  // namespace
}  // namespace velmora
