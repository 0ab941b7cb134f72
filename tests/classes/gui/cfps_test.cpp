#include "classes/gui/cfps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/sleep/sleep.h"

namespace velmora {
namespace {

constexpr uint64_t kMs = 1000000;  // nanoseconds

// A game loop on a fake clock: each frame waits, "updates" for updateNs and, unless
// late, "draws" for drawNs. Sleeping moves the clock to the deadline instead of waiting.
class PacedLoop {
 public:
  explicit PacedLoop(uint32_t startMs = 1000) : sleep_(&clock_), fps_(60) { clock_.Set(startMs); }

  struct Frame {
    uint64_t releasedAt;  // nanoseconds, when the wait returned
    bool drawn;
  };

  // Runs the frames released within `durationNs` from now.
  std::vector<Frame> Run(uint64_t durationNs, uint64_t updateNs, uint64_t drawNs) {
    std::vector<Frame> frames;
    const uint64_t start = clock_.Nanoseconds();
    for (;;) {
      fps_.Wait();
      if (clock_.Nanoseconds() - start > durationNs) return frames;
      frames.push_back(Frame{clock_.Nanoseconds(), !fps_.IsLate()});
      clock_.AdvanceNanoseconds(updateNs);
      if (!fps_.IsLate()) clock_.AdvanceNanoseconds(drawNs);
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

TEST(CFps, FramesAreReleasedAtDeadlinesOnePeriodApartWhateverTheFramesTook) {
  // Idle, and with work that is no whole number of milliseconds: the deadlines stay put.
  for (uint64_t work : {uint64_t{0}, 5 * kMs + 300000, 16 * kMs + 600000}) {
    PacedLoop loop;
    auto frames = loop.Run(10000 * kMs, work, 0);
    ASSERT_EQ(frames.size(), 601u) << "work " << work;
    EXPECT_EQ(PacedLoop::Drawn(frames), 601);
    for (size_t i = 1; i < frames.size(); ++i) {
      uint64_t gap = frames[i].releasedAt - frames[i - 1].releasedAt;
      EXPECT_TRUE(gap == 16666666 || gap == 16666667) << "frame " << i << " after " << gap << " ns";
    }
    // 600 periods are exactly ten seconds: the schedule does not drift.
    EXPECT_EQ(frames[600].releasedAt - frames[0].releasedAt, 10000 * kMs);
  }
}

TEST(CFps, TheFrameClockIsTheMillisecondClockAtRelease) {
  PacedLoop loop;
  loop.fps_.Wait();
  loop.clock_.AdvanceNanoseconds(3 * kMs);
  loop.fps_.Wait();  // due at 1016.67 ms
  EXPECT_EQ(loop.fps_.GetTime(), 1016u);
  EXPECT_EQ(loop.fps_.Now(), 1016u << 10);
}

TEST(CFps, SlowDrawingDropsDrawsButKeepsUpdatesAtSixty) {
  PacedLoop loop;
  loop.Run(100 * kMs, 15 * kMs, 5 * kMs);  // settle
  auto frames = loop.Run(3000 * kMs, 15 * kMs, 5 * kMs);
  EXPECT_NEAR(static_cast<double>(frames.size()), 180.0, 2.0);
  EXPECT_NEAR(PacedLoop::Drawn(frames), 60, 2);  // about one frame in three
}

TEST(CFps, UpdatesSlowerThanThePeriodAreDrawnOnlyByTheOneSecondReset) {
  PacedLoop loop;
  loop.fps_.Wait();
  loop.clock_.Advance(40);
  auto frames = loop.Run(5000 * kMs, 40 * kMs, 0);
  EXPECT_EQ(frames.size(), 126u);  // as fast as they can: every 40 ms
  EXPECT_NEAR(PacedLoop::Drawn(frames), 5, 1);
  uint64_t lastDrawn = 0;
  for (const auto& frame : frames) {
    if (!frame.drawn) continue;
    if (lastDrawn) {
      EXPECT_GE(frame.releasedAt - lastDrawn, 1000 * kMs);
    }
    lastDrawn = frame.releasedAt;
  }
}

TEST(CFps, ALateFrameMovesTheDeadlineOnByOnePeriodUntilTheLoopCatchesUp) {
  PacedLoop loop;
  loop.fps_.Wait();
  const uint64_t start = loop.clock_.Nanoseconds();
  loop.clock_.Advance(40);  // one long frame: the deadlines at 16.7 and 33.3 ms passed
  loop.fps_.Wait();
  EXPECT_TRUE(loop.fps_.IsLate());
  loop.fps_.Wait();
  EXPECT_TRUE(loop.fps_.IsLate());
  uint32_t slept = loop.sleep_.calls();
  loop.fps_.Wait();  // the deadline at 50 ms lies ahead: caught up
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.sleep_.calls(), slept + 1);
  EXPECT_EQ(loop.clock_.Nanoseconds() - start, 50 * kMs);
}

TEST(CFps, AfterALongStallOneFrameRunsAtOnceAndPacingResumes) {
  PacedLoop loop;
  loop.Run(500 * kMs, 2 * kMs, 2 * kMs);
  loop.clock_.Advance(2000);  // the window was dragged
  uint32_t sleptBefore = loop.sleep_.calls();
  loop.fps_.Wait();
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.sleep_.calls(), sleptBefore);  // released at once
  uint64_t resumedAt = loop.clock_.Nanoseconds();
  loop.fps_.Wait();
  EXPECT_FALSE(loop.fps_.IsLate());
  EXPECT_EQ(loop.clock_.Nanoseconds() - resumedAt, 16666666u);  // no frames made up
}

TEST(CFps, NoWaitReleasesEveryFrameAndRestartsTheScheduleAfterwards) {
  PacedLoop loop;
  loop.Run(100 * kMs, 0, 0);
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

TEST(CFps, PacingContinuesAcrossTheWrapOfTheMillisecondClock) {
  PacedLoop loop(0xFFFFFFFFu - 500);
  auto frames = loop.Run(1000 * kMs, kMs, kMs);
  EXPECT_EQ(frames.size(), 61u);
  EXPECT_EQ(PacedLoop::Drawn(frames), 61);
  // The frame clock wrapped and never reads 0.
  EXPECT_LT(loop.fps_.GetTime(), 1000u);
  EXPECT_NE(loop.fps_.GetTime(), 0u);
}

TEST(CFps, TheRateSetsThePeriod) {
  PacedLoop loop;
  loop.fps_.SetFps(30);
  auto frames = loop.Run(1000 * kMs, 0, 0);
  EXPECT_EQ(frames.size(), 31u);
  EXPECT_EQ(frames[1].releasedAt - frames[0].releasedAt, 33333333u);
  loop.fps_.SetFps(0);  // keeps 30
  EXPECT_EQ(loop.Run(1000 * kMs, 0, 0).size(), 31u);
}

}  // namespace
}  // namespace velmora
