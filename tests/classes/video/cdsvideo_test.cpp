// The movie player over a real window: where it fits a movie into the client area
// (the design's own examples and a resize), the size its pictures are converted to,
// its message hook, and the end of a movie arriving as the window message that
// closes it; a name that opens no movie leaves it idle at once, and so does one that
// leads out of the game folder, which is refused.
#include "classes/video/cdsvideo.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "classes/gui/win32/cwindow.h"
#include "platform/clock/clock.h"
#include "platform/window/window_system.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

class CDsVideoTest : public test::WindowTest {
 protected:
  // A window of that client size, also where the screen is smaller.
  bool OpenWindow(int32_t width, int32_t height) {
    if (window.Create(INT_MAX, INT_MAX, 320, 240, nullptr, "MovieTest", "", 0, platform::SW_SHOWNORMAL,
                      nullptr))
      return true;
    window.Reshape(0, 0, width, height, window.GetStyle());
    const platform::WindowRect client = platform::GetClientRect(window.GetWindowHandle());
    return client.Width() != width || client.Height() != height;
  }
  // A movie of `frames` grey frames at 10 per second, stored at the size given and
  // meant to be shown in the shape `aspect` (empty: its own).
  std::string Movie(int32_t width, int32_t height, const std::string& aspect, int32_t frames = 3) {
    test::MovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.framesPerSecond = 10;
    spec.colours = test::Repeated(0x808080, frames);
    spec.aspect = aspect;
    const std::string name = "movie" + std::to_string(width) + "x" + std::to_string(height) + ".avi";
    folder.Write(name, test::MakeMovie(spec, "avi"));
    return name;
  }
  static std::string Rect(const CRect& rect) {
    return std::to_string(rect.GetX()) + "," + std::to_string(rect.GetY()) + " " +
           std::to_string(rect.GetWidth()) + "x" + std::to_string(rect.GetHeight());
  }
  // One game frame 10 ms later, once the decoder has done what it can.
  void Frame(CDsVideo& video) {
    ASSERT_TRUE(test::WaitForDecoder(video.GetMovie()));
    clock.Advance(10);
    video.Update();
  }

  CWindow window;
  // The game folder.
  test::TempDir folder;
  test::ScopedCurrentDir inside{folder.path()};
  platform::ScopedFakeClock clock;
};

TEST_F(CDsVideoTest, FitsTheMovieIntoTheClientAreaKeepingItsShape) {
  const struct {
    int32_t width, height;
    std::string aspect;
    int32_t clientWidth, clientHeight;
    std::string fitted;
  } cases[] = {
      // 16/9 as a float is a little above 16/9: 800 / it is 449.99..., which truncates.
      {64, 36, "16:9", 800, 600, "0,75 800x449"},
      {48, 36, "4:3", 1280, 720, "160,0 960x720"},
      // The same float rounding: a 4:3 movie in a 4:3 area loses a row.
      {48, 36, "", 640, 480, "0,0 640x479"},
      // The stored size is not the shape: the shape wins.
      {64, 64, "2:1", 300, 300, "0,75 300x150"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.fitted);
    ASSERT_FALSE(OpenWindow(entry.clientWidth, entry.clientHeight));
    CDsVideo video(&window);
    EXPECT_FALSE(video.Open(Movie(entry.width, entry.height, entry.aspect).c_str()));
    ASSERT_TRUE(video.IsPlaying());
    EXPECT_EQ(Rect(video.GetRect()), entry.fitted);
    // Pictures come at the size shown.
    Frame(video);
    const platform::MovieFrame* frame = video.TakeNewFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, video.GetRect().GetWidth());
    EXPECT_EQ(frame->height, video.GetRect().GetHeight());
    video.Close();
    window.Destroy();
  }
}

TEST_F(CDsVideoTest, FitsAgainAfterTheWindowChangedItsSize) {
  ASSERT_FALSE(OpenWindow(800, 600));
  CDsVideo video(&window);
  video.Open(Movie(64, 36, "16:9", 20).c_str());
  EXPECT_EQ(Rect(video.GetRect()), "0,75 800x449");
  window.Reshape(window.GetX(), window.GetY(), 400, 400, window.GetStyle());
  video.FitWindow();
  EXPECT_EQ(Rect(video.GetRect()), "0,88 400x224");
  // The pictures decoded before keep their size; the next ones come at the new one.
  int frames = 0;
  for (; frames < 100 && (!video.GetFrame() || video.GetFrame()->width != 400); ++frames) Frame(video);
  EXPECT_LE(frames, 10 * static_cast<int>(platform::Movie::kQueuedFrames + 1));
  EXPECT_EQ(video.GetFrame()->height, 224);
}

TEST_F(CDsVideoTest, TheEndOfTheMovieArrivesAsAMessageThatClosesIt) {
  ASSERT_FALSE(OpenWindow(320, 240));
  CDsVideo video(&window);
  video.Open(Movie(64, 36, "", 2).c_str());
  int frames = 0;
  for (; frames < 100 && !video.GetMovie()->IsFinished(); ++frames) Frame(video);
  // The first update starts the clock, then two frames of 100 ms.
  EXPECT_EQ(frames, 21);
  // Finished, but the player closes only when its message arrives.
  EXPECT_TRUE(video.IsPlaying());
  const std::vector<platform::Message> messages = DispatchPending();
  EXPECT_NE(FindMessage(messages, CDsVideo::kMovieEventMessage), nullptr);
  EXPECT_FALSE(video.IsPlaying());
  EXPECT_EQ(video.GetFrame(), nullptr);
}

TEST_F(CDsVideoTest, TheHookTakesOnlyItsOwnMessage) {
  ASSERT_FALSE(OpenWindow(320, 240));
  CDsVideo video(&window);
  video.Open(Movie(64, 36, "").c_str());
  intptr_t result = 7;
  for (uint32_t message :
       {platform::WM_MOUSEMOVE, platform::WM_SIZE, platform::WM_USER, platform::WM_USER + 2})
    EXPECT_TRUE(video.OnMessage(window.GetWindowHandle(), message, 0, 0, result)) << message;
  EXPECT_EQ(result, 7);
  // Its own message is handled; without a completion event it does not close.
  EXPECT_FALSE(video.OnMessage(window.GetWindowHandle(), CDsVideo::kMovieEventMessage, 0, 0, result));
  EXPECT_TRUE(video.IsPlaying());
}

TEST_F(CDsVideoTest, WithoutAWindowTheEndClosesTheMovieInUpdate) {
  CDsVideo video(nullptr);
  video.Open(Movie(64, 36, "", 1).c_str());
  EXPECT_EQ(Rect(video.GetRect()), "0,0 0x0");
  int frames = 0;
  for (; frames < 100 && video.IsPlaying(); ++frames) Frame(video);
  EXPECT_EQ(frames, 11);
}

TEST_F(CDsVideoTest, ANameThatOpensNoMovieLeavesThePlayerIdle) {
  ASSERT_FALSE(OpenWindow(320, 240));
  folder.Write("text.avi", "this is no movie at all, only some words in a file");
  CDsVideo video(&window);
  for (const std::string& name : {std::string("missing.avi"), std::string("text.avi"), std::string()}) {
    EXPECT_FALSE(video.Open(name.c_str()));
    EXPECT_FALSE(video.IsPlaying());
  }
  video.Update();
  video.FitWindow();
  video.Close();
  EXPECT_EQ(video.TakeNewFrame(), nullptr);
}

TEST_F(CDsVideoTest, ANameThatLeadsOutOfTheGameFolderIsRefused) {
  ASSERT_FALSE(OpenWindow(320, 240));
  test::TempDir outside;
  outside.Write("x.avi", folder.Read(Movie(64, 36, "")));
  const std::string climbing = "../" + outside.path().filename().string() + "/x.avi";
  std::filesystem::create_symlink(outside.path() / "x.avi", folder.path() / "link.avi");
  CDsVideo video(&window);
  ASSERT_FALSE(video.Open(Movie(64, 36, "").c_str()));
  ASSERT_TRUE(video.IsPlaying());
  // Absolute names are refused even where they lead inside.
  for (const std::string& name : {climbing, outside.Native("x.avi"), folder.Game(Movie(64, 36, "")),
                                  std::string("link.avi"), std::string("c:x.avi")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(video.Open(name.c_str()));
    EXPECT_FALSE(video.IsPlaying());
  }
}

}  // namespace
}  // namespace velmora
