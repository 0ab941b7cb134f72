// Movies over the game in the engine's main window: the skip rules of the video tag
// with the player's clicks and keys arriving as events, control skipping, and the
// screen while a movie plays, on both renderers: the picture due at each time of the
// fake clock in the rectangle the movie was fitted into, black around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/movie_writer.h"
#include "tests/support/picture_compare.h"

namespace velmora {
namespace {

using namespace platform;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class VideoScenarioTest : public test::MainWindowScenario {
 protected:
  // A movie of `colours` at 10 frames per second, stored at 320 x 160 (2:1, which a
  // float holds exactly: in a 320 x 240 window it is shown unscaled at top 40).
  void WriteMovie(const std::string& name, const std::vector<uint32_t>& colours) {
    test::MovieSpec spec;
    spec.width = 320;
    spec.height = 160;
    spec.framesPerSecond = 10;
    spec.colours = colours;
    game_.Write(name, test::MakeMovie(spec, "avi"));
  }
  // One frame, once the movie's decoder has done what it can.
  void MovieFrame() {
    ASSERT_TRUE(test::WaitForDecoder(Engine().stage->video->GetMovie()));
    Frame();
  }
  // Draws the frame and captures the screen.
  void Screen(CSurface& shot) {
    Engine().Draw();
    Engine().stage->GetRenderer()->Capture(&shot);
  }
  static uint32_t Colour(CSurface& shot, int32_t x, int32_t y) {
    return static_cast<uint32_t>(shot.GetPixel(CPoint(x, y))) & 0xFFFFFF;
  }
};

struct SkipCase {
  std::string skip;
  int32_t key;  // a mouse button, clicked, or a key, pressed and released
  bool ends;
};

std::string KeyName(int32_t key) {
  switch (key) {
    case VK_LBUTTON:
      return "LeftClick";
    case VK_RBUTTON:
      return "RightClick";
    case VK_RETURN:
      return "Enter";
    default:
      return "Escape";
  }
}

void PrintTo(const SkipCase& entry, std::ostream* out) {
  *out << "[video" << entry.skip << "] " << KeyName(entry.key);
}

// A fresh window for each case: the player's input goes to the window in front.
class VideoSkipScenarioTest : public VideoScenarioTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(VideoSkipScenarioTest, TheSkipRuleDecidesWhichInputEndsTheMovie) {
  const SkipCase& entry = GetParam();
  WriteMovie("long.avi", test::Repeated(kBlue, 60));
  Start("[video file=long.avi" + entry.skip + "]\n[var name=after data=1]\n[stop]\n");
  Frames(3);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::VIDEO);
  if (entry.key == VK_LBUTTON || entry.key == VK_RBUTTON)
    Click(entry.key, 100, 100);
  else
    Press(entry.key);
  Frame();
  EXPECT_EQ(Int("after"), entry.ends ? 1 : 0);
  EXPECT_EQ(Engine().stage->video->IsPlaying(), !entry.ends);
  EXPECT_EQ(Int("s.clickskip"), entry.ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    SkipRules, VideoSkipScenarioTest,
    ::testing::Values(SkipCase{"", VK_LBUTTON, true}, SkipCase{" skip=1", VK_RETURN, true},
                      SkipCase{" skip=1", VK_RBUTTON, false}, SkipCase{" skip=2", VK_ESCAPE, true},
                      SkipCase{" skip=2", VK_RBUTTON, true}, SkipCase{" skip=2", VK_LBUTTON, false},
                      SkipCase{" skip=0", VK_LBUTTON, false}, SkipCase{" skip=0", VK_ESCAPE, false},
                      SkipCase{" skip=3", VK_RETURN, false}));

TEST_F(VideoScenarioTest, ControlSkippingEndsAMovieOfSkipModeOne) {
  WriteMovie("long.avi", test::Repeated(kBlue, 60));
  Start("[video file=long.avi]\n[var name=after data=1]\n[stop]\n");
  Frames(3);
  ASSERT_EQ(Engine().GetStatus(), CVelmora::VIDEO);
  Key(VK_CONTROL, true);
  Frame();
  Key(VK_CONTROL, false);
  EXPECT_EQ(Int("after"), 1);
  EXPECT_EQ(Int("s.clickskip"), 1);
}

TEST_F(VideoScenarioTest, TheMovieEndsByItselfAndTheGameGoesOn) {
  WriteMovie("short.avi", test::Repeated(kGreen, 3));
  Start("[video file=short.avi skip=0]\n[var name=after data=1]\n[stop]\n");
  int frames = 0;
  while (Int("after") == 0 && frames < 100) {
    Click(VK_LBUTTON, 100, 100);  // no skip: clicks do nothing
    MovieFrame();
    frames += 3;
  }
  // 300 ms of pictures, the message of its end, the frame that sees it.
  EXPECT_GE(frames * 16, 300);
  EXPECT_LE(frames * 16, 300 + 6 * 16);
  EXPECT_EQ(Int("s.clickskip"), 0);
}

TEST_F(VideoScenarioTest, TheScreenShowsThePictureDueInItsRectangleOnBothRenderers) {
  WriteMovie("colours.avi", {kRed, kGreen, kBlue, kWhite});
  for (const bool software : {true, false}) {
    SCOPED_TRACE(software ? "software" : "hardware");
    Settings().Set("ini.ForceSoftwareRender", software);
    Start("[lyc id=bg width=320 height=240 color=808080]\n[video file=colours.avi]\n[stop]\n");
    ASSERT_EQ(Engine().stage->softwareRendering, software);
    ASSERT_EQ(Engine().GetStatus(), CVelmora::VIDEO);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 30 && Engine().stage->video->IsPlaying(); ++i) {
      MovieFrame();
      const platform::Movie* movie = Engine().stage->video->GetMovie();
      if (!movie) break;
      const int64_t time = movie->GetTime();
      CSurface shot;
      Screen(shot);
      ASSERT_EQ(shot.GetWidth(), 320);
      // The last picture stays until 400 ms.
      const uint32_t expected =
          std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}.at(std::min<int64_t>(time / 100, 3));
      if (seen.empty() || seen.back() != expected) seen.push_back(expected);
      // The whole screen: the picture at (0, 40) of 320 x 160, black bars above and below.
      CSurface model;
      model.Init(320, 240, ISurface::PIXEL_X8R8G8B8, 0);
      model.Fill(0xFF000000u);
      for (int32_t y = 40; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
          reinterpret_cast<uint32_t*>(model.GetRow(y))[x] = 0xFF000000u | expected;
      const test::PictureComparison compared =
          test::ComparePictures("movie-screen", model, shot, software ? 0 : 1);
      ASSERT_EQ(compared.pixelsOverTolerance, 0) << "at " << time << " ms " << compared.writtenTo;
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    window_.reset();
  }
}

}  // namespace
}  // namespace velmora
