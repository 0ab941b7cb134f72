// Frames of the engine in its main window, on both renderers: a frame where something
// on screen changed is drawn and presented; a frame where nothing changed presents
// nothing, and the window keeps the right picture, also after it was exposed or
// resized and after the device lost its picture. A playing movie, the text field over
// the game and a load are changes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "classes/gui/win32/itextfield.h"
#include "engine/savedata/csavedata.h"
#include "engine/stage/cstage.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/injected_input.h"
#include "tests/support/image_writers.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/movie_writer.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

namespace d3d = platform::d3d9;

constexpr int32_t kSceneWidth = 320, kSceneHeight = 240;

// A blue screen with a red box at (left, 50) of 40 x 30.
const char* const kIdleScene =
    "[lyc id=bg width=320 height=240 color=204080]\n"
    "[lyc id=box width=40 height=30 color=FF0000]\n"
    "[lyprop id=box left=100 top=50]\n"
    "[trans type=0]\n";

void DrawIdleScene(CSurface& picture, int32_t boxLeft) {
  picture.Init(kSceneWidth, kSceneHeight, ISurface::PIXEL_X8R8G8B8, 0);
  picture.Fill(0xFF204080u);
  for (int32_t y = 50; y < 80; ++y)
    for (int32_t x = boxLeft; x < boxLeft + 40; ++x)
      if (x >= 0 && x < kSceneWidth) reinterpret_cast<uint32_t*>(picture.GetRow(y))[x] = 0xFFFF0000u;
}

class IdleFramesTest : public test::MainWindowScenario, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MainWindowScenario::SetUp();
    Settings().Set("ini.ForceSoftwareRender", Software());
    // The red box as a picture, for frame animations.
    test::PngPicture box;
    box.width = 40;
    box.height = 30;
    box.colourType = 2;
    for (int i = 0; i < 40 * 30; ++i) box.rows.insert(box.rows.end(), {0xFF, 0x00, 0x00});
    const test::Bytes bytes = test::WritePng(box);
    game_.Write("box.png", std::string(bytes.begin(), bytes.end()));
  }

  bool Software() const { return GetParam(); }

  // Starts the game and finds its renderer; false (the test skipped) where the hardware
  // renderer cannot be had.
  bool StartGame(const std::string& script) {
    Start(script, kSceneWidth, kSceneHeight);
    auto active = Engine().stage->renderer->GetActive();
    if (Software()) {
      gdi_ = std::dynamic_pointer_cast<CGdiRenderer>(active);
      return gdi_ && gdi_->GetFramebuffer();
    }
    auto hardware = std::dynamic_pointer_cast<CDxRenderer>(active);
    if (!hardware) return false;
    device_ = hardware->GetDevice();
    d3d::testing::KeepPresentedFrames(device_, true);
    return true;
  }

  // Frames of the main loop: the update, then the drawing.
  void Show(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      window_->OnDraw();
    }
  }

  uint64_t Presents() {
    return Software() ? gdi_->GetFramebuffer()->GetPresentCount()
                      : d3d::testing::GetStatistics(device_).presents;
  }

  // What the window shows: its surface, or the GL frame presented last.
  void ShownPicture(CSurface& picture) {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (Software()) {
      ASSERT_FALSE(gdi_->GetFramebuffer()->ReadWindow(pixels, width, height));
    } else {
      d3d::testing::PresentedFrame frame = d3d::testing::GetLastPresentedFrame(device_);
      pixels = frame.pixels;
      width = frame.width;
      height = frame.height;
    }
    ASSERT_FALSE(picture.Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(picture.GetRow(y), pixels.data() + static_cast<size_t>(y) * width * 4,
                  static_cast<size_t>(width) * 4);
  }

  void ExpectShown(const std::string& name, int32_t boxLeft) {
    CSurface shown, expected;
    ShownPicture(shown);
    DrawIdleScene(expected, boxLeft);
    ASSERT_EQ(shown.GetWidth(), kSceneWidth);
    ASSERT_EQ(shown.GetHeight(), kSceneHeight);
    auto compared =
        test::ComparePictures(name + (Software() ? "-software" : "-hardware"), expected, shown, 0);
    EXPECT_EQ(compared.pixelsOverTolerance, 0) << compared.writtenTo;
  }

  // The colour the window shows at (x, y).
  uint32_t ShownColour(int32_t x, int32_t y) {
    CSurface shown;
    ShownPicture(shown);
    return static_cast<uint32_t>(shown.GetPixel(CPoint(x, y))) & 0xFFFFFFu;
  }

  std::shared_ptr<CGdiRenderer> gdi_;
  d3d::Device* device_ = nullptr;
};

#define START_IDLE_GAME_OR_SKIP(script) \
  if (!StartGame(script)) GTEST_SKIP() << "no GL device here"

TEST_P(IdleFramesTest, AFrameIsPresentedOnlyWhenSomethingOnScreenChanged) {
  START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) + "[stop]\n");
  // The first frame is drawn over a cleared screen, and so is the second, which shows
  // the same: the third is drawn without clearing.
  Show(3);
  const uint64_t shown = Presents();
  EXPECT_GE(shown, 1u);
  Show(10);
  EXPECT_EQ(Presents(), shown);
  ExpectShown("idle-scene", 100);

  Engine().stage->root->Find("box")->SetX(180);
  Show();
  EXPECT_EQ(Presents(), shown + 1);
  ExpectShown("moved-box", 180);
  Show(5);
  EXPECT_EQ(Presents(), shown + 1);
  ExpectShown("moved-box-kept", 180);
}

TEST_P(IdleFramesTest, AWindowExposedOrResizedShowsItsPictureAgain) {
  START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) + "[stop]\n");
  Show(3);
  uint64_t shown = Presents();
  using Kind = platform::WindowEventKind;
  for (Kind kind : {Kind::kExposed, Kind::kSizeChanged}) {
    ASSERT_FALSE(platform::PushWindowEvent(Handle(), kind, kSceneWidth, kSceneHeight));
    Show();
    EXPECT_EQ(Presents(), shown + 1) << static_cast<int>(kind);
    ExpectShown("shown-again", 100);
    Show(3);
    EXPECT_EQ(Presents(), shown + 1);
    shown = Presents();
  }
}

TEST_P(IdleFramesTest, ALostDeviceIsResetAndItsPictureDrawnAgain) {
  if (Software()) GTEST_SKIP() << "only a device can be lost";
  START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) + "[stop]\n");
  Show(3);
  const uint64_t shown = Presents();
  // Nothing changes on screen: the loss goes unseen, and the window keeps its picture.
  d3d::testing::LoseDevice(device_, 2);
  Show(3);
  EXPECT_EQ(Presents(), shown);
  ExpectShown("lost-unseen", 100);
  // The next change meets the loss: frames go on until the device is reset, and then
  // the whole picture is drawn again.
  Engine().stage->root->Find("box")->SetX(20);
  Show(8);
  EXPECT_EQ(Presents(), shown + 1);
  ExpectShown("after-reset", 20);
  Show(3);
  EXPECT_EQ(Presents(), shown + 1);
}

// What moves is presented in every frame it moves in, and then nothing is.
TEST_P(IdleFramesTest, WhatMovesIsPresentedWhileItMovesAndNothingAfter) {
  struct Case {
    const char* name;
    const char* script;
    int frames;       // frames run in all
    uint64_t least;   // presents at least
    uint64_t most;    // presents at most
    int32_t boxLeft;  // where the box ends
  };
  const Case cases[] = {
      {"tween", "[lytween id=box param=left from=100 to=200 time=160]\n[stop]\n", 25, 9, 13, 200},
      {"transition", "[lyprop id=box left=0]\n[trans type=1 time=160]\n[stop]\n", 25, 9, 13, 0},
      {"wait then change", "[wait time=100]\n[lyprop id=box left=60]\n[trans type=0]\n[stop]\n", 25, 1, 2,
       60},
      // The box shows its two frames 100 ms apart: only a new frame is presented.
      {"frame animation",
       "[lydel id=box]\n[anime mode=init id=box file=box.png left=100 top=50]\n"
       "[anime mode=add id=box file=box.png left=200 top=50 time=100]\n"
       "[anime mode=end id=box time=200]\n[trans type=0]\n[stop]\n",
       30, 3, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) + c.script);
    Show(3);
    const uint64_t first = Presents();
    Show(c.frames);
    EXPECT_GE(Presents() - first, c.least);
    EXPECT_LE(Presents() - first, c.most);
    if (c.boxLeft < 0) continue;
    const uint64_t settled = Presents();
    Show(5);
    EXPECT_EQ(Presents(), settled);
    ExpectShown(c.name, c.boxLeft);
  }
}

// Each new picture of a playing movie is presented once; between two pictures the
// window keeps the one it shows. The game's picture comes back when the movie ends.
TEST_P(IdleFramesTest, AMovieIsPresentedAtEachOfItsPicturesAndNotBetween) {
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  test::MovieSpec spec;
  spec.width = 320;
  spec.height = 160;
  spec.framesPerSecond = 10;
  spec.colours = colours;
  game_.Write("colours.avi", test::MakeMovie(spec, "avi"));
  START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) + "[video file=colours.avi]\n[stop]\n");
  const uint64_t first = Presents();
  Show();
  ASSERT_TRUE(Engine().stage->video->IsPlaying());
  int frames = 0;
  for (; frames < 60 && Engine().stage->video->IsPlaying(); ++frames) {
    ASSERT_TRUE(test::WaitForDecoder(Engine().stage->video->GetMovie()));
    Show();
    const platform::Movie* movie = Engine().stage->video->GetMovie();
    if (!movie || !Engine().stage->video->GetFrame()) continue;
    const size_t due = std::min<size_t>(static_cast<size_t>(movie->GetTime() / 100), colours.size() - 1);
    ASSERT_EQ(ShownColour(160, 120), colours[due]) << "at " << movie->GetTime() << " ms";
  }
  // 400 ms of pictures at 16 ms a frame; a present for each picture, and maybe one
  // for the black screen before the first.
  EXPECT_GE(frames, 24);
  EXPECT_GE(Presents() - first, colours.size());
  EXPECT_LE(Presents() - first, colours.size() + 2);
  Show(3);
  ExpectShown("after-movie", 100);
  const uint64_t settled = Presents();
  Show(5);
  EXPECT_EQ(Presents(), settled);
}

// The text field drawn over the game is presented when it shows up and when its text
// changes, and nothing is presented while it waits.
TEST_P(IdleFramesTest, TheTextFieldIsPresentedWhenItsTextChanges) {
  START_IDLE_GAME_OR_SKIP(
      std::string(kIdleScene) +
      "[ime type=field left=10 top=150 width=100 height=20 varname=name default=abc]\n[stop]\n");
  Show(3);
  ASSERT_NE(Engine().textField, nullptr);
  EXPECT_EQ(ShownColour(105, 165), 0xFFFFFFu);
  EXPECT_EQ(ShownColour(130, 165), 0x204080u);
  uint64_t shown = Presents();
  Show(5);
  EXPECT_EQ(Presents(), shown);
  TypeText("d");
  Show();
  EXPECT_EQ(Engine().textField->GetText(), "abcd");
  EXPECT_EQ(Presents(), shown + 1);
  shown = Presents();
  Show(5);
  EXPECT_EQ(Presents(), shown);
  EXPECT_EQ(ShownColour(105, 165), 0xFFFFFFu);
}

// A load rebuilds the screen from the file: the frame after it shows that screen, and
// nothing is presented after it.
TEST_P(IdleFramesTest, ALoadIsPresentedAndThenNothing) {
  START_IDLE_GAME_OR_SKIP(std::string(kIdleScene) +
                          "[save file=idle.dat]\n"
                          "[if estimate=$g.loaded==1]\n[stop]\n[/if]\n"
                          "[var name=g.loaded data=1]\n"
                          "[lyprop id=box left=180]\n[trans type=0]\n[wait time=100]\n"
                          "[load file=idle.dat type=0]\n[stop]\n");
  Show(3);
  ExpectShown("before-load", 180);
  const uint64_t shown = Presents();
  Show(12);
  EXPECT_EQ(Int("g.loaded"), 1);
  EXPECT_GT(Presents(), shown);
  ExpectShown("loaded", 100);
  const uint64_t settled = Presents();
  Show(5);
  EXPECT_EQ(Presents(), settled);
}

#undef START_IDLE_GAME_OR_SKIP

INSTANTIATE_TEST_SUITE_P(BothRenderers, IdleFramesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Software" : "Hardware";
                         });

}  // namespace
}  // namespace velmora
