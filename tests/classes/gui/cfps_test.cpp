#include "classes/gui/cfps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/sleep/sleep.h"

namespace velmora {
namespace {

// A game loop on a fake clock: each frame waits, "updates" for updateMs and, unless
// late, "draws" for drawMs. Sleeping moves the clock instead of waiting.
class PacedLoop {
 public:
  explicit PacedLoop(uint32_t start = 1000) : sleep_(&clock_), fps_(60) { clock_.Set(start); }

  struct Frame {
    uint32_t releasedAt;  // the frame clock when the wait returned
    bool drawn;
  };

  // Runs the frames released within `durationMs` from now.
  std::vector<Frame> Run(uint32_t durationMs, uint32_t updateMs, uint32_t drawMs) {
    std::vector<Frame> frames;
    uint32_t start = clock_.Milliseconds();
    for (;;) {
      fps_.Wait();
      if (fps_.GetTime() - start > durationMs) return frames;
      frames.push_back(Frame{fps_.GetTime(), !fps_.IsLate()});
      clock_.Advance(updateMs);
      if (!fps_.IsLate()) clock_.Advance(drawMs);
    }
  }

  static int Drawn(const std::vector<Frame>& frames) {
    int drawn = 0;
    for (const Frame& frame : frames) drawn += frame.drawn ? 1 : 0;
    return drawn;
  }

  platform::ScopedFakeClock clock_;
  platform::ScopedFakeSleep sleep_;
  CFps fps_;
};

TEST(CFps, TheFirstFrameIsReleasedAtOnce) {
  PacedLoop loop;
  loop.fps_.Wait();
  EXPECT_EQ(loop.sleep_.calls(), 0u);
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.fps_.GetTime(), 1000u);
}

TEST(CFps, IdleFramesComeSixtyTimesASecondWithoutDrift) {
  PacedLoop loop;
  auto frames = loop.Run(10000, 0, 0);
  // 17066 / 1024 ms per frame: the first at once, then 600 in ten seconds.
  ASSERT_EQ(frames.size(), 601u);
  EXPECT_EQ(PacedLoop::Drawn(frames), 601);
  for (size_t i = 1; i < frames.size(); ++i) {
    uint32_t gap = frames[i].releasedAt - frames[i - 1].releasedAt;
    EXPECT_TRUE(gap == 16 || gap == 17) << "frame " << i << " after " << gap << " ms";
  }
  EXPECT_EQ(frames[600].releasedAt - frames[0].releasedAt, 9999u);  // 600 x 16.666 ms
}

TEST(CFps, SlowDrawingDropsDrawsButKeepsUpdatesAtSixty) {
  PacedLoop loop;
  loop.Run(100, 15, 5);  // settle
  auto frames = loop.Run(3000, 15, 5);
  EXPECT_NEAR(static_cast<double>(frames.size()), 180.0, 2.0);
  EXPECT_NEAR(PacedLoop::Drawn(frames), 60, 2);  // about one frame in three
}

TEST(CFps, UpdatesSlowerThanThePeriodAreDrawnOnlyByTheOneSecondReset) {
  PacedLoop loop;
  loop.fps_.Wait();
  loop.clock_.Advance(40);
  auto frames = loop.Run(5000, 40, 0);
  EXPECT_EQ(frames.size(), 126u);  // as fast as they can: every 40 ms
  EXPECT_NEAR(PacedLoop::Drawn(frames), 5, 1);
  uint32_t lastDrawn = 0;
  for (const auto& frame : frames) {
    if (!frame.drawn) continue;
    if (lastDrawn) {
      EXPECT_GE(frame.releasedAt - lastDrawn, 1000u);
    }
    lastDrawn = frame.releasedAt;
  }
}

TEST(CFps, AfterALongStallOneFrameRunsAtOnceAndPacingResumes) {
  PacedLoop loop;
  loop.Run(500, 2, 2);
  loop.clock_.Advance(2000);  // the window was dragged
  uint32_t sleptBefore = loop.sleep_.calls();
  loop.fps_.Wait();
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.sleep_.calls(), sleptBefore);  // released at once
  uint32_t resumedAt = loop.fps_.GetTime();
  loop.fps_.Wait();
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.fps_.GetTime() - resumedAt, 16u);  // no frames made up
}

TEST(CFps, NoWaitReleasesEveryFrameAndRestartsTheScheduleAfterwards) {
  PacedLoop loop;
  loop.Run(100, 0, 0);
  loop.fps_.SetNoWait(true);
  uint32_t slept = loop.sleep_.calls();
  for (int i = 0; i < 10; ++i) {
    loop.clock_.Advance(3);
    loop.fps_.Wait();
    EXPECT_FALSE(loop.fps_.IsLate());
    EXPECT_EQ(loop.fps_.GetTime(), loop.clock_.Milliseconds());
  }
  EXPECT_EQ(loop.sleep_.calls(), slept);
  loop.fps_.SetNoWait(false);
  loop.fps_.Wait();  // the first frame after skipping goes at once
  EXPECT_EQ(loop.sleep_.calls(), slept);
  loop.fps_.Wait();
  EXPECT_EQ(loop.sleep_.calls(), slept + 1);
}

TEST(CFps, SleepsOnlyWholeMillisecondsAndCarriesTheRest) {
  PacedLoop loop;
  loop.fps_.Wait();
  loop.clock_.Advance(16);  // 16 of 16.67 ms used: under a millisecond is left
  loop.fps_.Wait();
  EXPECT_EQ(loop.sleep_.calls(), 0u);
  EXPECT_FALSE(loop.fps_.IsLate());
  loop.clock_.Advance(5);
  loop.fps_.Wait();
  EXPECT_EQ(loop.sleep_.calls(), 1u);
  EXPECT_EQ(loop.sleep_.total(), 12u);  // 16.67 + 0.67 carried - 5
}

TEST(CFps, PacingContinuesAcrossTheWrapOfTheFixedPointClock) {
  // Milliseconds << 10 wraps every 2^22 ms, about 70 minutes.
  PacedLoop loop((1u << 22) - 500);
  auto frames = loop.Run(1000, 1, 1);
  EXPECT_NEAR(static_cast<double>(frames.size()), 61.0, 1.0);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_LE(frames[i].releasedAt - frames[i - 1].releasedAt, 17u);
}

TEST(CFps, TheRateSetsThePeriod) {
  PacedLoop loop;
  loop.fps_.SetFps(30);
  auto frames = loop.Run(1000, 0, 0);
  EXPECT_EQ(frames.size(), 31u);
  loop.fps_.SetFps(0);  // keeps 30
  EXPECT_EQ(loop.Run(1000, 0, 0).size(), 31u);
}

}  // namespace
}  // namespace velmora
