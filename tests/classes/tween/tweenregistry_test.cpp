/*
 * Drives the global tween registry frame by frame: the fixture advances a fake clock and then
 * steps every registered tween with the timer's time. TearDown clears the registry so no tween
 * outlives its test. Tests register TTween and CTweenQueue objects by raw pointer, keep the
 * returned id, and reach them afterwards only through that id. ProbeTween and Holder model a tween
 * whose owned object calls back into the registry when it is destroyed. This lets the tests count
 * any call that reaches a tween after its destructor has started.
 */
#include "classes/tween/tweenregistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "classes/system/ctimer.h"
#include "classes/tween/ctweenqueue.h"
#include "platform/clock/clock.h"

namespace velmora {
namespace {

struct ValueRecorder {
  std::vector<int> values;
  int finishes = 0;
  // -1 stands for "no call yet".
  int last() const { return values.empty() ? -1 : values.back(); }
};

// Returns a raw pointer for RegisterTween to take; the recorder must outlive the tween.
TTween<int>* NewTween(ValueRecorder& recorder, int from, int to, int32_t duration, int32_t delay = 0) {
  auto* tween = new TTween<int>([&recorder](int value) { recorder.values.push_back(value); }, from, to,
                                duration, delay);
  tween->SetOnFinish([&recorder] { ++recorder.finishes; });
  return tween;
}

// Frames as the main window runs them: the clock moves, then the registry steps.
class TweenRegistryTest : public ::testing::Test {
 protected:
  // The registry is global, so tweens left by one test would otherwise be stepped in the next.
  void TearDown() override { ClearTweens(); }

  void Frame(uint32_t milliseconds) {
    clock_.Advance(milliseconds);
    // The clock moves first, so the step sees the new time.
    UpdateTweens(CTimer::GetInstance()->GetTime());
  }

  platform::ScopedFakeClock clock_;
};

TEST(TweenRegistryDeathTest, FirstIdIsOne) {
  // Runs in a fresh process, before anything else has registered a tween.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries the comparison out of the child process.
  EXPECT_EXIT(std::exit(RegisterTween(new CTweenQueue) == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(TweenRegistryTest, IdsKeepIncreasingAndAreNeverZero) {
  ValueRecorder recorder;
  const int32_t first = RegisterTween(NewTween(recorder, 0, 0, 0));
  EXPECT_GT(first, 0);
  // A tween from 0 to 0 ends at its first step.
  Frame(16);  // ends and is deleted
  EXPECT_FALSE(IsTweenActive(first));
  const int32_t second = RegisterTween(NewTween(recorder, 0, 1, 100));
  // Ids are not reused: the deleted tween's id is not handed out again.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(RegisterTween(nullptr), 0);
  // Registering null returns 0 and uses up no id.
  EXPECT_EQ(RegisterTween(new CTweenQueue), second + 1);
}

TEST_F(TweenRegistryTest, FrameStepRunsTweensAndDeletesTheEndedOnes) {
  ValueRecorder recorder;
  const int32_t id = RegisterTween(NewTween(recorder, 0, 100, 100));
  EXPECT_TRUE(IsTweenActive(id));
  ASSERT_NE(FindTween(id), nullptr);
  // The first step starts the tween at the current time, with value 0.
  Frame(0);
  Frame(50);
  EXPECT_EQ(recorder.values, (std::vector<int>{0, 50}));
  Frame(50);
  EXPECT_EQ(recorder.last(), 100);
  EXPECT_EQ(recorder.finishes, 1);
  EXPECT_FALSE(IsTweenActive(id));
  // The tween was deleted in the step where it ended.
  EXPECT_EQ(FindTween(id), nullptr);
}

TEST_F(TweenRegistryTest, UnknownIdsAreIgnored) {
  // None of these ids was ever issued.
  for (int32_t id : {0, -5, 1 << 30}) {
    AbortTween(id);
    FinishTween(id);
    EXPECT_FALSE(IsTweenActive(id));
    EXPECT_EQ(FindTween(id), nullptr);
  }
}

TEST_F(TweenRegistryTest, TweenRegisteredByAHandlerWaitsForTheNextFrame) {
  ValueRecorder first, second;
  int32_t secondId = 0;
  auto* tween = NewTween(first, 0, 10, 100);
  tween->SetOnFinish([&] {
    secondId = RegisterTween(NewTween(second, 50, 60, 100));
    // Found at once, though not stepped yet.
    EXPECT_TRUE(IsTweenActive(secondId));
    EXPECT_NE(FindTween(secondId), nullptr);
  });
  RegisterTween(tween);
  Frame(0);
  Frame(100);
  ASSERT_NE(secondId, 0);
  // Registered from a handler during the step, it was not stepped in that frame.
  EXPECT_TRUE(second.values.empty());
  EXPECT_TRUE(IsTweenActive(secondId));
  FindTween(secondId)->SetYoyo(1);
  // Its first step is here, giving 50; with the added yoyo leg it ends 200 ms later, back on 50.
  Frame(16);
  Frame(100);
  Frame(100);
  EXPECT_EQ(second.values, (std::vector<int>{50, 60, 50}));
  EXPECT_FALSE(IsTweenActive(secondId));
}

TEST_F(TweenRegistryTest, FinishingAWaitingTweenAppliesItsEndAtOnce) {
  ValueRecorder recorder;
  const int32_t id = RegisterTween(NewTween(recorder, 0, 100, 100, 5000));
  Frame(0);
  FinishTween(id);
  // The 0 comes from the first step, then 100 arrives at once from Finish, though 5 s of delay
  // remained.
  EXPECT_EQ(recorder.values, (std::vector<int>{0, 100}));
  EXPECT_EQ(recorder.finishes, 1);
  EXPECT_TRUE(IsTweenActive(id));  // until the next step deletes it
  Frame(16);
  EXPECT_FALSE(IsTweenActive(id));
  EXPECT_EQ(recorder.values.size(), 2u);
  FinishTween(id);  // ended in an earlier frame: nothing happens
  EXPECT_EQ(recorder.finishes, 1);
}

TEST_F(TweenRegistryTest, AbortKeepsTheLastValue) {
  ValueRecorder recorder;
  const int32_t id = RegisterTween(NewTween(recorder, 0, 100, 100));
  Frame(0);
  Frame(30);
  AbortTween(id);
  Frame(30);
  EXPECT_EQ(recorder.values, (std::vector<int>{0, 30}));
  EXPECT_EQ(recorder.finishes, 0);
  EXPECT_FALSE(IsTweenActive(id));
}

TEST_F(TweenRegistryTest, QueuesRunAsOneTweenButAreNotFoundAsOne) {
  ValueRecorder a, b;
  auto* queue = new CTweenQueue;
  queue->Add(NewTween(a, 0, 10, 100));
  queue->Add(NewTween(b, 0, 20, 100));
  const int32_t id = RegisterTween(queue);
  EXPECT_TRUE(IsTweenActive(id));
  // FindTween returns nothing for a queue, only for single tweens.
  EXPECT_EQ(FindTween(id), nullptr);
  Frame(0);
  Frame(100);
  Frame(100);
  EXPECT_EQ(b.finishes, 1);
  EXPECT_FALSE(IsTweenActive(id));
}

TEST_F(TweenRegistryTest, HandlerFinishingItsQueueByIdFinishesTheRest) {
  ValueRecorder a, b;
  auto* queue = new CTweenQueue;
  auto* first = NewTween(a, 0, 10, 100);
  int32_t id = 0;
  // Finishes, from inside the queue's own step, the queue this tween belongs to.
  first->SetOnFinish([&] { FinishTween(id); });
  queue->Add(first);
  queue->Add(NewTween(b, 0, 20, 100));
  id = RegisterTween(queue);
  Frame(0);
  Frame(100);
  // The second tween never ran, so its setter received only its end value, and its handler ran
  // once.
  EXPECT_EQ(b.values, std::vector<int>{20});
  EXPECT_EQ(b.finishes, 1);
  EXPECT_FALSE(IsTweenActive(id));
}

TEST_F(TweenRegistryTest, StepRunningInsideAHandlerIsIgnored) {
  ValueRecorder first, other;
  auto* tween = NewTween(first, 0, 10, 100);
  // Calls the step again from inside a handler; the nested call does nothing.
  tween->SetOnFinish([] { UpdateTweens(CTimer::GetInstance()->GetTime()); });
  RegisterTween(tween);
  RegisterTween(NewTween(other, 0, 1000, 1000));
  Frame(0);
  Frame(100);
  // One value per frame; a nested step would have added a third.
  EXPECT_EQ(other.values.size(), 2u);
}

// Stands for what a tween's setter may hold, a layer, say: when the last reference goes
// with the tween, its destructor aborts the layer's tweens by id, the dying one's too.
class Holder {
 public:
  explicit Holder(std::function<void()> onDestroy) : onDestroy_(std::move(onDestroy)) {}
  ~Holder() { onDestroy_(); }

 private:
  std::function<void()> onDestroy_;
};

// Notes any call that reaches it once its destruction has begun.
class ProbeTween : public ITween {
 public:
  ProbeTween(bool endsAtUpdate, std::function<void()> onDestroy, int& lateCalls)
      : endsAtUpdate_(endsAtUpdate), lateCalls_(lateCalls), holder_(std::move(onDestroy)) {}
  // Members are destroyed after this body, holder_ first, so its callback runs while dying_ is
  // already true.
  ~ProbeTween() override { dying_ = true; }  // the holder goes after this body

  bool Update(uint32_t) override {
    Check();
    // Ends at its first update when built to, or once it has been aborted.
    return endsAtUpdate_ || aborted_;
  }
  void Abort() override {
    Check();
    aborted_ = true;
  }
  // Finish is treated the same as Abort.
  void Finish() override { Abort(); }

 private:
  void Check() {
    if (dying_) ++lateCalls_;
  }

  bool endsAtUpdate_;
  bool aborted_ = false;
  bool dying_ = false;
  int& lateCalls_;
  Holder holder_;
};

TEST_F(TweenRegistryTest, TweenDeletedInTheStepIsGoneBeforeItsHolderAbortsTweens) {
  int lateCalls = 0;
  ValueRecorder other;
  const int32_t otherId = RegisterTween(NewTween(other, 0, 1000, 1000));
  Frame(0);
  int32_t dyingId = 0;
  bool dyingSeenActive = true;
  // Ends at its first step, so that step deletes it, and its holder then aborts both its own id
  // and the other one.
  dyingId = RegisterTween(new ProbeTween(
      true,
      [&] {
        dyingSeenActive = IsTweenActive(dyingId);
        AbortTween(dyingId);
        AbortTween(otherId);
      },
      lateCalls));
  Frame(16);
  // No call reached the dying probe, and its id was already inactive when its holder ran.
  EXPECT_EQ(lateCalls, 0);
  EXPECT_FALSE(dyingSeenActive);
  EXPECT_FALSE(IsTweenActive(dyingId));
  // Aborted in that step: ended, whether the walk had reached it before or not.
  const size_t calls = other.values.size();
  Frame(500);
  EXPECT_FALSE(IsTweenActive(otherId));
  EXPECT_EQ(other.values.size(), calls);
  EXPECT_EQ(other.finishes, 0);
}

TEST_F(TweenRegistryTest, ClearDeletesEverythingWhileHoldersAbortTweens) {
  int lateCalls = 0, laterDestroyed = 0, unused = 0;
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    // Each probe's destructor aborts every id, including probes already deleted and those still
    // waiting to be deleted.
    ids.push_back(RegisterTween(new ProbeTween(
        false,
        [&, i] {
          for (int32_t id : ids) AbortTween(id);
          // A destructor that starts yet another tween at exit: cleared as well.
          if (i == 0) {
            // This registration happens while ClearTweens is running.
            RegisterTween(new ProbeTween(
                false, [&] { ++laterDestroyed; }, unused));
          }
        },
        lateCalls)));
  }
  Frame(0);
  ClearTweens();
  EXPECT_EQ(lateCalls, 0);
  // The probe registered during the clear was deleted by that same clear.
  EXPECT_EQ(laterDestroyed, 1);
  for (int32_t id : ids) EXPECT_FALSE(IsTweenActive(id));
}

TEST_F(TweenRegistryTest, ClearFromAHandlerEndsEveryTweenInThatStep) {
  ValueRecorder first, second, third;
  auto* clearing = NewTween(first, 0, 10, 100);
  clearing->SetOnFinish([] { ClearTweens(); });
  // The clearing tween sits between two others, so the step's walk can meet one before it and one
  // after it.
  const std::vector<int32_t> ids = {RegisterTween(NewTween(second, 0, 1000, 1000)), RegisterTween(clearing),
                                    RegisterTween(NewTween(third, 0, 1000, 1000))};
  Frame(0);
  Frame(100);
  for (int32_t id : ids) EXPECT_FALSE(IsTweenActive(id));
  Frame(100);
  // At most two values each: one from the first frame and perhaps one from the clearing frame,
  // depending on walk order, but none afterwards.
  EXPECT_LE(second.values.size(), 2u);
  EXPECT_LE(third.values.size(), 2u);
}

// A completion handler that says whose it is, as the engine's bound blocks do.
struct FinishOwner {
  int owner;
  int* runs;
  // A plain struct rather than a lambda, so the drop predicate can find its owner through
  // std::function::target.
  void operator()() const { ++*runs; }
};

// Registered alone or inside a queue, a tween whose handler a drop chose ends on its
// final value without running it; the others run theirs.
TEST_F(TweenRegistryTest, DroppedFinishHandlersDoNotRunAndTheirTweensGoOn) {
  ValueRecorder values[4];
  int runs[4] = {0, 0, 0, 0};
  const auto tween = [&](int index) {
    auto* made = new TTween<int>([&values, index](int value) { values[index].values.push_back(value); }, 0,
                                 10, 100, 0);
    // Indices 0 and 2 get owner 0, which the drop below removes.
    made->SetOnFinish(FinishOwner{index % 2, &runs[index]});
    return made;
  };
  RegisterTween(tween(0));
  RegisterTween(tween(1));
  auto* queue = new CTweenQueue();
  queue->Add(tween(2));
  queue->Add(tween(3));
  RegisterTween(queue);
  // The first step starts the two single tweens and the first tween of the queue.
  Frame(16);
  DropTweenFinishHandlersIf([](const std::function<void()>& handler) {
    const FinishOwner* found = handler.target<FinishOwner>();
    return found && found->owner == 0;
  });
  // The 320 ms covers both 100 ms passes of the queue.
  for (int frame = 0; frame < 20; ++frame) Frame(16);
  // All four reach 10, including those whose handler was dropped.
  for (const ValueRecorder& recorder : values) EXPECT_EQ(recorder.last(), 10);
  EXPECT_EQ(runs[0], 0);
  EXPECT_EQ(runs[1], 1);
  EXPECT_EQ(runs[2], 0);
  EXPECT_EQ(runs[3], 1);
}

}  // namespace
}  // namespace velmora
