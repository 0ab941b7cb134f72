// The game thread's time is charged to the loads from elsewhere whose work runs, each
// nanosecond once, to the innermost work; and the budget it is charged to tells when it
// is spent and what a block may still start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/foreign/foreignloadclock.h"
#include "platform/clock/clock.h"
#include "platform/clock/cpu_clock.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/foreign_work.h"

namespace velmora {
namespace foreign_load_clock {
namespace {

// Work of `load` that runs `before` ns, then `inner` (its own times), then `after` ns.
struct Work {
  int load;
  uint64_t before;
  std::vector<Work> inner;
  uint64_t after;
};

void Play(CForeignLoadClock& clock, platform::FakeCpuClock& time, std::vector<CForeignLoadWork>& loads,
          const Work& run) {
  clock.Begin(run.load < 0 ? nullptr : &loads[static_cast<size_t>(run.load)]);
  time.Advance(run.before);
  for (const Work& inner : run.inner) Play(clock, time, loads, inner);
  time.Advance(run.after);
  clock.End();
}

TEST(ForeignLoadClockTest, EachNanosecondIsChargedOnceToTheInnermostWork) {
  struct Case {
    const char* what;
    Work run;
    std::vector<uint64_t> charged;
  };
  const Case cases[] = {
      {"one block", {0, 70, {}, 5}, {75, 0}},
      {"a block its handler runs, of the same load", {0, 10, {{0, 30, {}, 0}}, 5}, {45, 0}},
      {"a block of another load inside", {0, 10, {{1, 30, {}, 0}, {1, 7, {}, 1}}, 5}, {15, 38}},
      {"a load's work within a block, and a block of that load within it",
       {0, 1, {{1, 20, {{1, 300, {}, 0}}, 4}}, 2},
       {3, 324}},
      {"the game's own work around none", {-1, 50, {{0, 9, {}, 0}}, 50}, {9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScopedFakeCpuClock time;
    std::vector<CForeignLoadWork> loads;
    loads.emplace_back("a.dat", 1);
    loads.emplace_back("b.dat", 2);
    CForeignLoadClock clock;
    Play(clock, time, loads, c.run);
    EXPECT_EQ(loads[0].Used(), c.charged[0]);
    EXPECT_EQ(loads[1].Used(), c.charged[1]);
    EXPECT_EQ(clock.Running(), nullptr);
  }
}

// A save's reading runs before it is known to be one from elsewhere: once it is, what it
// ran is its load's, and the rest too; a save that is none is charged to no one.
TEST(ForeignLoadClockTest, WhatALoadRanBeforeItWasKnownIsGivenToIt) {
  platform::ScopedFakeCpuClock time;
  CForeignLoadWork load("a.dat", 1);
  CForeignLoadClock clock;
  clock.Begin(nullptr);
  time.Advance(40);
  EXPECT_FALSE(clock.RunningPastBudget());
  clock.Give(&load);
  time.Advance(2);
  clock.End();
  EXPECT_EQ(load.Used(), 42u);

  CForeignLoadWork other("b.dat", 2);
  clock.Begin(nullptr);
  time.Advance(40);
  clock.End();
  EXPECT_EQ(other.Used(), 0u);
}

// The stop check's question: passed with what runs now, before it is charged.
TEST(ForeignLoadClockTest, TheRunningWorkPassesItsBudgetBeforeItIsCharged) {
  platform::ScopedFakeCpuClock time;
  CForeignLoadWork load("a.dat", 1, 100);
  CForeignLoadClock clock;
  clock.Begin(&load);
  time.Advance(100);
  EXPECT_FALSE(clock.RunningPastBudget());
  time.Advance(1);
  EXPECT_TRUE(clock.RunningPastBudget());
  EXPECT_FALSE(load.Spent());
  clock.End();
  EXPECT_TRUE(load.Spent());
  EXPECT_EQ(load.Used(), 101u);
}

// Work that waits for the disk is charged the time that passes, which the processor's
// does not see, each nanosecond once: what the wait used of the processor lies within
// it, and work that begins inside the wait is charged its own processor time and
// interrupts the wait.
TEST(ForeignLoadClockTest, AWaitIsChargedTheTimeThatPassesOnce) {
  platform::ScopedFakeCpuClock time;
  platform::ScopedFakeClock passing;
  CForeignLoadWork load("a.dat", 1);
  CForeignLoadWork other("b.dat", 2);
  CForeignLoadClock clock;
  clock.Begin(&load);
  time.Advance(3);
  clock.BeginWait();
  time.Advance(5);
  passing.AdvanceNanoseconds(100);
  EXPECT_FALSE(clock.RunningPastBudget());
  clock.Begin(&other);
  time.Advance(7);
  passing.AdvanceNanoseconds(20);
  clock.End();
  passing.AdvanceNanoseconds(30);
  time.Advance(1);
  clock.EndWait();
  time.Advance(2);
  passing.AdvanceNanoseconds(1000);
  clock.End();
  EXPECT_EQ(load.Used(), 3u + 100u + 30u + 2u);
  EXPECT_EQ(other.Used(), 7u);

  // Past the budget while it waits.
  CForeignLoadWork small("c.dat", 3, 50);
  clock.Begin(&small);
  clock.BeginWait();
  passing.AdvanceNanoseconds(51);
  EXPECT_TRUE(clock.RunningPastBudget());
  clock.EndWait();
  clock.End();
  EXPECT_TRUE(small.Spent());
  // Outside any work, a wait charges nothing.
  clock.BeginWait();
  passing.AdvanceNanoseconds(70);
  clock.EndWait();
  EXPECT_EQ(small.Used(), 51u);
}

TEST(ForeignLoadBudgetTest, TheBudgetIsSpentPastItsLimitToldOnceAndPredictsAtTheFastestRate) {
  CForeignLoadWork load("a.dat", 1, 1000);
  CForeignLoadWork inARow("b.dat", 2, load);
  EXPECT_TRUE(load.Fits(1000 * CForeignLoadWork::kWorkPerNanosecond));
  EXPECT_FALSE(load.Fits(1001 * CForeignLoadWork::kWorkPerNanosecond));
  EXPECT_EQ(load.BlockBound(), 1000 * CForeignLoadWork::kWorkPerNanosecond);
  EXPECT_EQ(CForeignLoadWork("c.dat", 3).BlockBound(), CForeignLoadWork::kBlockBound);
  load.Charge(1000);
  EXPECT_FALSE(load.Spent());
  EXPECT_FALSE(load.TellSpent());
  EXPECT_FALSE(inARow.Fits(CForeignLoadWork::kWorkPerNanosecond));
  inARow.Charge(1);
  EXPECT_TRUE(load.Spent());
  EXPECT_TRUE(load.TellSpent());
  EXPECT_FALSE(inARow.TellSpent());
  EXPECT_EQ(load.Used(), 1001u);
}

// A block from elsewhere that runs another through tag: the two together are charged
// what the clock moved while the outer one ran, once; the game's own tag block is
// charged nothing and reads no clock.
class MeasuredDispatchTest : public test::EngineFixture {};

TEST_F(MeasuredDispatchTest, ABlockRunInsideAnothersHandlerIsChargedOnce) {
  StartStopped();
  Log();
  const uint32_t load = engine->foreignLoads.Begin("t.dat", CForeignLoadWork::kBudget, engine->TakenInputs());
  engine->foreignLoads.EndLoadsInARow();
  const CForeignLoadWork& budget = engine->foreignLoads.Find(load);
  CScriptBlock outer("tag", 1, {{"data", "var,name,inner,data,1"}});
  cpuClock.SetStep(test::kStep);
  const uint64_t reads = cpuClock.reads();
  engine->ProcessTag(outer, false);
  EXPECT_EQ(cpuClock.reads(), reads);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(engine->variables->GetString("inner"), "1");
  engine->variables->Erase("inner");

  outer.foreignLoad = load;
  const uint64_t start = cpuClock.now();
  engine->ProcessTag(outer, false);
  EXPECT_EQ(engine->variables->GetString("inner"), "1");
  // Read at the outer block's start, at the inner's start and end, at the outer's end.
  EXPECT_EQ(cpuClock.reads(), reads + 4);
  EXPECT_EQ(budget.Used(), cpuClock.now() - start - test::kStep);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

}  // namespace
}  // namespace foreign_load_clock
}  // namespace velmora
