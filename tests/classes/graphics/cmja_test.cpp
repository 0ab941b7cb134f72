/*
 * Tests for the MJA animation player. It opens a stream of frames: a 4-byte magic whose last byte
 * flags alpha, a 4-byte frame rate, then each frame as a size-prefixed JPEG plus, with alpha, a
 * size-prefixed alpha JPEG. Open builds a table of frame addresses and shows frame 0. The first
 * Update starts timing, and later Updates pick the frame from the time elapsed on a fake clock,
 * then stop or loop at the end. Bad headers, impossible sizes and cut or flipped files must fail
 * to open or play without harm, both in memory and on disk.
 */
#include "classes/graphics/cmja.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "classes/graphics/csurface.h"
#include "platform/clock/clock.h"
#include "tests/classes/graphics/image_test_util.h"
#include "tests/support/mja_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using test::Bytes;

constexpr int kFrameWidth = 16, kFrameHeight = 8;

std::shared_ptr<CFile> FileOver(const Bytes& bytes) {
  return std::make_shared<test::MemoryFile>(bytes);
}

// The frame whose flat colour the surface shows (-1 when none is close).
int ShownFrame(ISurface& surface, int frameCount) {
  // Samples the centre pixel (8, 4) in blue, green, red byte order. A tolerance of 6 separates the
  // flat frame colours despite JPEG rounding.
  const uint8_t* pixel = surface.GetRow(kFrameHeight / 2) + (kFrameWidth / 2) * 4;
  for (int i = 0; i < frameCount; ++i) {
    uint8_t red, green, blue;
    test::FrameColour(i, red, green, blue);
    if (std::abs(pixel[2] - red) <= 6 && std::abs(pixel[1] - green) <= 6 && std::abs(pixel[0] - blue) <= 6)
      return i;
  }
  return -1;
}

class CMjaPlayback : public ::testing::Test {
 protected:
  // Opens `count` frames at `fps`; the clock starts the animation at its next update.
  void Open(int count, uint32_t fps, bool loop) {
    count_ = count;
    bytes_ = test::WriteMja(fps, false, test::FlatMjaFrames(count, kFrameWidth, kFrameHeight));
    // Open returns false on success, and the first frame is on the surface before any Update.
    ASSERT_FALSE(player_.Open(&surface_, FileOver(bytes_), loop));
    ASSERT_EQ(ShownFrame(surface_, count_), 0);
    player_.Update();  // starts the clock
  }
  // Moves the fake clock to `elapsed` ms after kStart and lets the player choose its frame for
  // that moment.
  int At(uint32_t elapsed) {
    clock_.Set(kStart + elapsed);
    player_.Update();
    return ShownFrame(surface_, count_);
  }

  static constexpr uint32_t kStart = 5000;
  platform::ScopedFakeClock clock_;
  CSurface surface_;
  CMja player_;
  Bytes bytes_;
  int count_ = 0;

  // The clock is set before Open, so the Update inside Open starts the animation exactly at
  // kStart.
  void SetUp() override { clock_.Set(kStart); }
};

TEST_F(CMjaPlayback, TheFrameDueFollowsTheElapsedTime) {
  Open(10, 30, false);
  EXPECT_FLOAT_EQ(player_.GetFrameDuration(), 1000.0f / 30.0f);
  // 1000 / 30 in float rounds to 33.333332f, and the test pins that exact value.
  EXPECT_EQ(player_.GetFrameDuration(), 33.333332f);
  const struct {
    uint32_t elapsed;
    int frame;
  } cases[] = {{0, 0}, {33, 0}, {34, 1}, {100, 3}, {299, 8}, {150, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(At(c.elapsed), c.frame) << c.elapsed << " ms";
    EXPECT_TRUE(player_.IsPlaying());
  }
}

TEST_F(CMjaPlayback, AnAnimationWithoutLoopStopsOnItsLastFrame) {
  // At 10 fps a frame lasts 100 ms. 899 ms is still frame 8; 900 ms reaches frame 9, the last,
  // which stops playback and sets the duration to 0.
  Open(10, 10, false);
  EXPECT_EQ(At(899), 8);
  EXPECT_TRUE(player_.IsPlaying());
  EXPECT_EQ(At(900), 9);
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_EQ(player_.GetFrameDuration(), 0.0f);
  // Once stopped, later time changes leave the last frame shown.
  EXPECT_EQ(At(5000), 9);
}

TEST_F(CMjaPlayback, ALoopingAnimationShowsItsLastFrameOnceAndStartsAgain) {
  Open(10, 10, true);
  // At 950 ms the last frame is shown once; the next Update restarts at frame 0 even with no time
  // passed.
  EXPECT_EQ(At(950), 9);
  EXPECT_EQ(At(950), 0);  // however soon the next update comes
  // 100 ms after the restarting update at 950 ms comes frame 1, so looping doesn't count from the
  // original start.
  EXPECT_EQ(At(1050), 1);
  EXPECT_TRUE(player_.IsPlaying());
}

TEST_F(CMjaPlayback, AClockThatWrapsKeepsCounting) {
  // 16 ms before the 32-bit clock wraps; the elapsed time must survive the wrap through unsigned
  // subtraction.
  clock_.Set(0xFFFFFFF0u);
  bytes_ = test::WriteMja(10, false, test::FlatMjaFrames(5, kFrameWidth, kFrameHeight));
  count_ = 5;
  ASSERT_FALSE(player_.Open(&surface_, FileOver(bytes_), false));
  player_.Update();
  // The clock now reads 234. 0xFFFFFFF0 + 250 wraps, yet the elapsed 250 ms at 10 fps gives frame
  // 2.
  clock_.Set(0xFFFFFFF0u + 250);  // wrapped past 0
  player_.Update();
  EXPECT_EQ(ShownFrame(surface_, count_), 2);
}

TEST(CMja, FramesWithAlphaFillTheAlphaByte) {
  const auto frames = test::FlatMjaFrames(3, kFrameWidth, kFrameHeight);
  const Bytes bytes = test::WriteMja(24, true, frames);
  CSurface surface;
  CMja player;
  ASSERT_FALSE(player.Open(&surface, FileOver(bytes), false));
  ASSERT_EQ(player.GetFrames().size(), 3u);
  // The table: each picture right after its size, each alpha picture 4 bytes after it.
  uint32_t offset = 8;
  for (size_t i = 0; i < frames.size(); ++i) {
    const CMja::CAddress& address = player.GetFrames()[i];
    EXPECT_EQ(address.imageOffset, offset + 4);
    EXPECT_EQ(address.imageSize, frames[i].image.size());
    EXPECT_EQ(address.alphaSize, frames[i].alpha.size());
    // The next frame starts after both 4-byte sizes and both payloads.
    offset += 8 + address.imageSize + address.alphaSize;
  }
  // Frames decode in any order, straight from the address table.
  for (int i : {2, 0, 1}) {
    ASSERT_FALSE(player.DecodeFrame(size_t(i)));
    EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_A8R8G8B8);
    EXPECT_EQ(ShownFrame(surface, 3), i);
    // The alpha byte of pixel (3, 1) must carry that frame's alpha level.
    EXPECT_NEAR(surface.GetRow(1)[4 * 3 + 3], test::FrameAlpha(i), 4);
  }
  // There is no frame 3 among three frames, so decoding fails.
  EXPECT_TRUE(player.DecodeFrame(3));
}

TEST(CMja, FramesWithoutAlphaAreOpaque) {
  const Bytes bytes = test::WriteMja(24, false, test::FlatMjaFrames(2, kFrameWidth, kFrameHeight));
  CSurface surface;
  CMja player;
  ASSERT_FALSE(player.Open(&surface, FileOver(bytes), true));
  EXPECT_EQ(surface.GetPixelBits(), ISurface::PIXEL_X8R8G8B8);
  // Without alpha, the fourth byte is filled with 255.
  EXPECT_EQ(surface.GetRow(0)[3], 255);
  EXPECT_EQ(surface.GetWidth(), kFrameWidth);
  EXPECT_EQ(surface.GetHeight(), kFrameHeight);
}

Bytes Number(uint32_t value) {
  // A little-endian 32-bit field, for example 30 gives {30, 0, 0, 0}.
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(CMja, BadHeadersAndImpossibleSizesFailToOpen) {
  const Bytes frame = test::FlatMjaFrames(1, kFrameWidth, kFrameHeight)[0].image;
  // The last magic byte is the alpha flag: 0 for none, 1 when each frame carries an alpha picture.
  const Bytes magic = {'M', 'J', 'A', 0};
  const Bytes withAlpha = {'M', 'J', 'A', 1};
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"another magic", Concat({{'M', 'J', 'B', 0}, Number(30), Number(uint32_t(frame.size())), frame})},
      {"nothing after the flags", magic},
      {"a short frame rate", Concat({magic, {30, 0}})},
      {"a frame rate of 0", Concat({magic, Number(0), Number(uint32_t(frame.size())), frame})},
      {"no frames", Concat({magic, Number(30)})},
      {"a picture of 4 GiB", Concat({magic, Number(30), Number(0xFFFFFFFFu), frame})},
      {"a picture one byte longer than the file",
       Concat({magic, Number(30), Number(uint32_t(frame.size() + 1)), frame})},
      {"an alpha picture of 4 GiB",
       Concat({withAlpha, Number(30), Number(uint32_t(frame.size())), frame, Number(0xFFFFFFF0u), frame})},
      {"no alpha size after a picture",
       Concat({withAlpha, Number(30), Number(uint32_t(frame.size())), frame})},
      {"a partial size after the last frame",
       Concat({magic, Number(30), Number(uint32_t(frame.size())), frame, {1, 0}})},
  };
  // In memory and on disk, where a seek past the end of the file still succeeds.
  test::TempDir folder;
  for (const auto& c : cases) {
    folder.Write("movie.mja", std::string(c.bytes.begin(), c.bytes.end()));
    auto onDisk = std::make_shared<CFile>();
    ASSERT_FALSE(onDisk->Open(folder.Native("movie.mja").c_str()));
    // Each case is tried through a memory file and through the same bytes opened from disk.
    for (const std::shared_ptr<CFile>& file : {FileOver(c.bytes), onDisk}) {
      CSurface surface;
      CMja player;
      // A failed Open leaves an empty table and a stopped player, and DecodeFrame(0) then fails.
      EXPECT_TRUE(player.Open(&surface, file, true)) << c.what;
      EXPECT_FALSE(player.IsPlaying()) << c.what;
      EXPECT_TRUE(player.GetFrames().empty()) << c.what;
      EXPECT_TRUE(player.DecodeFrame(0)) << c.what;
      player.Update();  // stopped: nothing happens
    }
  }
  CMja player;
  CSurface surface;
  // A null file fails to open.
  EXPECT_TRUE(player.Open(&surface, nullptr, false));
}

// A cut at a frame boundary is a shorter animation; a cut anywhere else fails to open.
// Flipped bytes open or fail, and a player that opened plays through without harm.
TEST(CMja, DamagedFilesFailCleanly) {
  for (bool withAlpha : {false, true}) {
    const auto frames = test::FlatMjaFrames(3, kFrameWidth, kFrameHeight);
    const Bytes bytes = test::WriteMja(30, withAlpha, frames);
    std::vector<size_t> boundaries;
    // Frames start after the 8-byte header. Each boundary adds a 4-byte size and a picture, plus a
    // 4-byte size and an alpha picture when alpha is on.
    size_t at = 8;
    for (const auto& frame : frames) {
      at += 4 + frame.image.size() + (withAlpha ? 4 + frame.alpha.size() : 0);
      boundaries.push_back(at);
    }
    // Every proper prefix of the file, from no bytes up to one byte short, is tried.
    for (size_t length = 0; length < bytes.size(); ++length) {
      const Bytes prefix(bytes.begin(), bytes.begin() + long(length));
      CSurface surface;
      CMja player;
      const bool failed = player.Open(&surface, FileOver(prefix), false);
      size_t whole = 0;
      while (whole < boundaries.size() && boundaries[whole] <= length) ++whole;
      // A prefix that ends exactly on a frame boundary must open with `whole` frames; any other
      // cut must fail.
      const bool atBoundary = whole > 0 && boundaries[whole - 1] == length;
      EXPECT_EQ(failed, !atBoundary) << length;
      if (!failed) {
        EXPECT_EQ(player.GetFrames().size(), whole);
      }
    }
    platform::ScopedFakeClock clock;
    // The step spreads roughly 97 flip positions over the file.
    const size_t step = bytes.size() / 97 + 1;
    for (size_t flip = 0; flip < bytes.size(); flip += step)
      for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes flipped = bytes;
        flipped[flip] ^= mask;
        CSurface surface;
        CMja player;
        // Failed opens are skipped. Those that open are played for up to four updates, 40 ms
        // apart, to reach decoding of the damaged frames.
        if (player.Open(&surface, FileOver(flipped), false)) continue;
        for (int step = 0; step < 4 && player.IsPlaying(); ++step) {
          player.Update();
          clock.Advance(40);
        }
      }
  }
}

}  // namespace
}  // namespace velmora
