// The movie player that renders into a surface: pictures copied into the target as
// they fall due, the end recorded as an event and told to the notification window,
// repeat starting again from the first picture and counting, the video size and the
// presenter's lock, failures formatted and shown, and a texture of the hardware
// renderer as the target.
#include "classes/graphics/win32/cvideomixingrenderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>

#include "classes/graphics/csurface.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/gui/win32/cwindow.h"
#include "platform/clock/clock.h"
#include "platform/messagebox/message_box.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr uint32_t kNotify = 0x8001;

class VideoMixingRendererTest : public test::GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    test::MovieSpec spec;
    spec.width = 32;
    spec.height = 18;
    spec.framesPerSecond = 10;
    spec.colours = {kRed, kGreen};
    folder.Write("movie.avi", test::MakeMovie(spec, "avi"));
    folder.Write("notes.avi", "not a movie");
  }
  std::string Name(const std::string& file) { return folder.Game(file); }
  // Updates every 10 ms of the fake clock, once the decoder has done what it can.
  void Run(CVideoMixingRenderer& player, int frames) {
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(test::WaitForDecoder(player.GetMovie()));
      clock.Advance(10);
      player.Update();
    }
  }
  // The colour in the middle of the target, read under the player's lock.
  static uint32_t Shown(CVideoMixingRenderer& player, ISurface& target) {
    player.Lock();
    target.Lock();
    const uint8_t* row = target.GetRow(target.GetHeight() / 2);
    const uint32_t colour = row ? uint32_t{row[target.GetWidth() / 2 * 4 + 2]} << 16 |
                                      uint32_t{row[target.GetWidth() / 2 * 4 + 1]} << 8 |
                                      row[target.GetWidth() / 2 * 4]
                                : 0xFFFFFFFF;
    target.Unlock();
    player.Unlock();
    return colour;
  }

  test::TempDir folder;
  platform::ScopedFakeClock clock;
  platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(VideoMixingRendererTest, RepeatStartsAgainFromTheFirstPictureAndCounts) {
  auto target = std::make_shared<CSurface>();
  CVideoMixingRenderer player(nullptr, 0);
  ASSERT_EQ(player.Load(target, Name("movie.avi"), true), kResultOk);
  EXPECT_EQ(player.GetWidth(), 32);
  EXPECT_EQ(player.GetHeight(), 18);
  EXPECT_EQ(target->GetWidth(), 32);
  EXPECT_FALSE(player.IsPlaying());
  ASSERT_EQ(player.Play(), kResultOk);
  EXPECT_TRUE(player.IsPlaying());
  Run(player, 2);  // the clock starts, the first picture is due
  EXPECT_EQ(Shown(player, *target), kRed);
  Run(player, 10);
  EXPECT_EQ(Shown(player, *target), kGreen);
  Run(player, 10);  // 200 ms: the end, and the start again
  EXPECT_EQ(player.GetRepeatCount(), 1);
  EXPECT_EQ(player.GetEvents(), std::vector<int32_t>{CVideoMixingRenderer::kEventComplete});
  Run(player, 2);
  EXPECT_EQ(Shown(player, *target), kRed);
  Run(player, 40);
  EXPECT_EQ(player.GetRepeatCount(), 3);
  EXPECT_EQ(player.GetEvents().size(), 3u);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VideoMixingRendererTest, WithoutRepeatItStopsOnItsLastPictureAndTellsTheWindow) {
  CWindow window;
  ASSERT_FALSE(
      window.Create(INT_MAX, INT_MAX, 64, 48, nullptr, "Notified", "", 0, platform::SW_SHOWNORMAL, nullptr));
  auto target = std::make_shared<CSurface>();
  CVideoMixingRenderer player(window.GetWindowHandle(), kNotify);
  ASSERT_EQ(player.Load(target, Name("movie.avi"), false), kResultOk);
  player.Play();
  Run(player, 40);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetRepeatCount(), 0);
  EXPECT_EQ(player.GetEvents(), std::vector<int32_t>{CVideoMixingRenderer::kEventComplete});
  EXPECT_EQ(Shown(player, *target), kGreen);
  const std::vector<platform::Message> messages = DispatchPending();
  EXPECT_NE(FindMessage(messages, kNotify), nullptr);
  // Play after the end starts from the first picture again.
  ASSERT_EQ(player.Play(), kResultOk);
  Run(player, 2);
  EXPECT_EQ(Shown(player, *target), kRed);
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
  player.Release();
  EXPECT_EQ(player.GetWidth(), 0);
  player.Lock();  // nothing loaded: nothing to hold
  player.Unlock();
}

TEST_F(VideoMixingRendererTest, TheLockKeepsThePresenterOutWhileTheTargetIsRead) {
  auto target = std::make_shared<CSurface>();
  CVideoMixingRenderer player(nullptr, 0);
  ASSERT_EQ(player.Load(target, Name("movie.avi"), false), kResultOk);
  player.Lock();
  player.Lock();
  std::atomic<bool> measured{false};
  std::thread other([&] {
    player.GetWidth();  // waits for the lock
    measured = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(measured);
  player.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(measured);
  player.Unlock();
  other.join();
  EXPECT_TRUE(measured);
}

TEST_F(VideoMixingRendererTest, FailuresAreFormattedKeptAndShown) {
  auto target = std::make_shared<CSurface>();
  CVideoMixingRenderer player(nullptr, 0);
  EXPECT_EQ(player.Play(), kResultFail);
  EXPECT_EQ(player.GetLastError(), "FAILED(0x80004005) in movie->Play()");
  EXPECT_EQ(player.Load(nullptr, Name("movie.avi"), false), kResultPointer);
  EXPECT_EQ(player.GetLastError(), "FAILED(0x80004003) in presenter(target)");
  EXPECT_EQ(player.Load(target, Name("missing.avi"), false), kResultFileNotFound);
  EXPECT_EQ(player.GetLastError(), "FAILED(0x80070002) in platform::Movie::Open(path)");
  EXPECT_EQ(player.Load(target, Name("notes.avi"), false), kResultInvalidFileFormat);
  EXPECT_EQ(player.GetLastError(), "FAILED(0x8004022F) in platform::Movie::Open(path)");
  EXPECT_EQ(player.GetWidth(), 0);
  ASSERT_EQ(boxes.boxes.size(), 4u);
  EXPECT_EQ(boxes.boxes[3].text, player.GetLastError());
  EXPECT_EQ(boxes.boxes[3].caption, "");
}

TEST_F(VideoMixingRendererTest, ATextureOfTheDirect3DRendererTakesThePictures) {
  ASSERT_NE(OpenWindow(64, 48), nullptr);
  auto renderer = std::make_shared<CDxRenderer>();
  ASSERT_FALSE(renderer->Init(window_));
  auto target = std::make_shared<CDxSurface>(renderer);
  {
    CVideoMixingRenderer player(nullptr, 0);
    ASSERT_EQ(player.Load(target, Name("movie.avi"), false), kResultOk);
    ASSERT_NE(target->GetTexture(), nullptr);
    EXPECT_EQ(target->GetWidth(), 32);
    player.Play();
    Run(player, 2);
    EXPECT_EQ(Shown(player, *target), kRed);
    Run(player, 10);
    EXPECT_EQ(Shown(player, *target), kGreen);
  }
  target.reset();
  renderer.reset();
}

}  // namespace
}  // namespace velmora
