/*
 * Scripts TTween<int> through timed Update calls and checks three things at each step: the value
 * handed to its setter, whether Update reports the end, and how often the completion handler ran.
 * A Recorder collects the setter's values and the handler's runs, and Expect drives a list of
 * Steps against both. The cases cover several behaviours: the first update fixing the start time,
 * delays, tweens of zero duration or equal ends, truncation and clamping of eased values, and the
 * uint32 clock wrapping past its top. They also cover loop and yoyo counts, and Finish, Abort and
 * re-entrant calls from the setter or handler.
 */
#include "classes/tween/ttween.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// Collects what a tween hands its setter and how often its completion handler ran.
struct Recorder {
  std::vector<int> values;
  int finishes = 0;
  // INT_MIN stands for "no call yet", so a check made before the setter has run cannot match an
  // ordinary expected value.
  int last() const { return values.empty() ? INT_MIN : values.back(); }
};

std::unique_ptr<TTween<int>> MakeTween(Recorder& recorder, int from, int to, int32_t duration,
                                       int32_t delay = 0) {
  // Both lambdas hold the recorder by reference, so the recorder must outlive the tween.
  auto tween = std::make_unique<TTween<int>>([&recorder](int value) { recorder.values.push_back(value); },
                                             from, to, duration, delay);
  tween->SetOnFinish([&recorder] { ++recorder.finishes; });
  return tween;
}

// One update of a scripted run: the time, the value the setter must receive, and
// whether the tween reports that it has ended.
struct Step {
  uint32_t now;
  int value;
  bool ended;
};

// Each step is checked on its own, so one wrong step does not hide the ones after it; the message
// names the step's time.
void Expect(TTween<int>& tween, const Recorder& recorder, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    EXPECT_EQ(tween.Update(step.now), step.ended) << "at " << step.now;
    EXPECT_EQ(recorder.last(), step.value) << "at " << step.now;
  }
}

TEST(TTween, RunsFromStartToEndAndFinishesOnce) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 1000);
  // The first Update fixes the start at 5000. At 5250 a quarter of the 1000 ms has gone, giving
  // 25, and at 5999 the 99.9 truncates to 99.
  Expect(*tween, recorder, {{5000, 0, false}, {5250, 25, false}, {5999, 99, false}, {6000, 100, true}});
  EXPECT_EQ(recorder.finishes, 1);
  // Ended tweens stay ended and no longer touch the property.
  EXPECT_TRUE(tween->Update(7000));
  // Still four values, one per scripted step: the update at 7000 did not call the setter.
  EXPECT_EQ(recorder.values.size(), 4u);
  EXPECT_EQ(recorder.finishes, 1);
}

TEST(TTween, DelayHoldsTheStartValueAndSetsItEveryFrame) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 10, 20, 100, 300);
  // The repeated 1000 still calls the setter. At 1300 the 300 ms delay has just ended, so the
  // value is still 10; 1350 is half the 100 ms pass, giving 15.
  Expect(*tween, recorder,
         {{1000, 10, false}, {1000, 10, false}, {1300, 10, false}, {1350, 15, false}, {1400, 20, true}});
  EXPECT_EQ(recorder.values.size(), 5u);
}

TEST(TTween, EqualEndsFinishAtTheFirstUpdateBeforeTheDelay) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 7, 7, 500, 1000);
  // Ends at once, although the delay would have lasted until 2000.
  Expect(*tween, recorder, {{1000, 7, true}});
  EXPECT_EQ(recorder.finishes, 1);
}

TEST(TTween, ZeroDurationJumpsOnceTheStartHasPassed) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 10, 0, 100);
  // At 1100 the delay has just ended and the value is still the start; only a later time jumps to
  // the end.
  Expect(*tween, recorder, {{1000, 0, false}, {1100, 0, false}, {1101, 10, true}});
}

TEST(TTween, ValuesAreTruncatedTowardZero) {
  struct Case {
    int to;
    int expected;
  } cases[] = {{-7, 0}, {2549, 254}, {-2549, -254}};
  for (const Case& c : cases) {
    Recorder recorder;
    auto tween = MakeTween(recorder, 0, c.to, 10);
    tween->Update(1000);
    tween->Update(1001);  // one tenth of the way
    EXPECT_EQ(recorder.last(), c.expected) << c.to;
  }
}

TEST(TTween, UsesTheChosenCurve) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 1000, 1000);
  // The setters chain, and loop and yoyo of 0 leave a single pass. Half way, the quad curve gives
  // 0.25 of 1000, which is 250.
  tween->SetEase(1)->SetLoop(0)->SetYoyo(0);  // easein_quad
  Expect(*tween, recorder, {{1000, 0, false}, {1500, 250, false}, {2000, 1000, true}});
}

TEST(TTween, OvershootBeyondTheIntRangeIsClamped) {
  Recorder recorder;
  // Going from INT_MIN to INT_MAX, any overshoot of the curve leaves the int range.
  auto out = MakeTween(recorder, INT_MIN, INT_MAX, 1000);
  out->SetEase(23);  // easeout_back rises about 10 % above the end
  out->Update(1000);
  out->Update(1600);
  EXPECT_EQ(recorder.last(), INT_MAX);
  auto in = MakeTween(recorder, INT_MIN, INT_MAX, 1000);
  in->SetEase(22);  // easein_back dips below the start
  in->Update(1000);
  in->Update(1300);
  EXPECT_EQ(recorder.last(), INT_MIN);
  // At the end of the pass the value is the end exactly, not clamped from an overshoot.
  in->Update(2000);
  EXPECT_EQ(recorder.last(), INT_MAX);
}

TEST(TTween, StartsAtClockValueZero) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 1000);
  // Clock value 0 is an ordinary start time, not a mark for "not started".
  Expect(*tween, recorder, {{0, 0, false}, {500, 50, false}, {1000, 100, true}});
}

TEST(TTween, DelayEndingAtTheWrapStartsThePassAtZero) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 1000, 100);
  // The start 0xFFFFFF9C plus the 100 ms delay wraps to 0, so at 0xFFFFFFFF the delay is still
  // running, and at 500 half the pass has gone.
  Expect(*tween, recorder,
         {{0xFFFFFF9Cu, 0, false}, {0xFFFFFFFFu, 0, false}, {500, 50, false}, {1000, 100, true}});
}

TEST(TTween, PassSpanningTheClockWrapRunsThrough) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 1000);
  // The start is 500 ms before the wrap. At 100, 600 ms have gone, giving 60; at 500 the full 1000
  // ms have gone.
  Expect(*tween, recorder, {{0xFFFFFE0Cu, 0, false}, {100, 60, false}, {500, 100, true}});
}

TEST(TTween, LoopsRestartFromTheStartWithoutTheDelay) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 100, 50);
  tween->SetLoop(2);
  // The delay ends at 1050 and the first pass at 1150. Loop 2 then adds two more passes of 100 ms
  // each, with no delay, ending at 1350.
  Expect(*tween, recorder,
         {{1000, 0, false},
          {1150, 100, false},
          {1200, 50, false},
          {1250, 100, false},
          {1300, 50, false},
          {1350, 100, true}});
  // The handler runs once, after the last pass, not after each pass.
  EXPECT_EQ(recorder.finishes, 1);
}

TEST(TTween, YoyoSwingsBackAndTellsWhenReturning) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 100);
  tween->SetYoyo(2);
  EXPECT_FALSE(tween->IsReturning());
  Expect(*tween, recorder, {{1000, 0, false}, {1100, 100, false}});
  EXPECT_TRUE(tween->IsReturning());
  // Yoyo 2 adds two legs after the forward one: back to 0 by 1200, then forward again to 100.
  Expect(*tween, recorder, {{1150, 50, false}, {1200, 0, false}});
  EXPECT_FALSE(tween->IsReturning());
  Expect(*tween, recorder, {{1250, 50, false}, {1300, 100, true}});
  EXPECT_EQ(recorder.finishes, 1);
}

TEST(TTween, LoopPassesRunBeforeTheBackAndForthLegs) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 100);
  tween->SetLoop(1)->SetYoyo(1);
  // Loop 1 first repeats the forward pass from 1100 to 1200; only then does yoyo 1 add the leg
  // back to 0.
  Expect(*tween, recorder,
         {{1000, 0, false},
          {1100, 100, false},
          {1150, 50, false},
          {1200, 100, false},
          {1250, 50, false},
          {1300, 0, true}});
}

TEST(TTween, EndlessRepeatsNeverEndByThemselves) {
  for (bool yoyo : {false, true}) {
    Recorder recorder;
    auto tween = MakeTween(recorder, 0, 100, 100);
    yoyo ? tween->SetYoyo(-1) : tween->SetLoop(-1);
    // Steps of 50 ms up to 100000 cover hundreds of passes or legs.
    for (uint32_t now = 1000; now < 100000; now += 50) ASSERT_FALSE(tween->Update(now)) << yoyo;
    EXPECT_EQ(recorder.finishes, 0);
  }
}

TEST(TTween, FinishComesToRestWhereTheRemainingLegsWouldEnd) {
  struct Case {
    int32_t loop;
    int32_t yoyo;
    int legsRun;
    int expected;
  } cases[] = {
      {0, 3, 0, 10},   // odd legs left: rests on the start
      {0, 2, 0, 20},   // even legs left: rests on the end
      {0, 3, 1, 10},   // one swap made, two legs left: the current end
      {0, -1, 3, 10},  // endless: the current end
      {5, 0, 2, 20},   // loops left are ignored
  };
  for (const Case& c : cases) {
    Recorder recorder;
    auto tween = MakeTween(recorder, 10, 20, 100);
    tween->SetLoop(c.loop)->SetYoyo(c.yoyo);
    tween->Update(1000);
    // Each update comes 100 ms after the last one, so each ends one leg.
    for (int leg = 1; leg <= c.legsRun; ++leg) tween->Update(1000 + leg * 100);
    tween->Finish();
    EXPECT_EQ(recorder.last(), c.expected) << c.loop << " " << c.yoyo << " " << c.legsRun;
    EXPECT_EQ(recorder.finishes, 1);
    // A second Finish and a later Update must not call the setter or handler again.
    const size_t calls = recorder.values.size();
    tween->Finish();
    EXPECT_TRUE(tween->Update(5000));
    EXPECT_EQ(recorder.values.size(), calls);
    EXPECT_EQ(recorder.finishes, 1);
  }
}

TEST(TTween, FinishBeforeTheFirstUpdateAppliesTheEnd) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 3, 9, 100, 5000);
  tween->Finish();
  // Only the end reaches the setter; the start value 3 is never set.
  EXPECT_EQ(recorder.values, std::vector<int>{9});
  EXPECT_EQ(recorder.finishes, 1);
}

TEST(TTween, AbortKeepsTheLastValueAndRunsNoHandler) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 100, 100);
  tween->Update(1000);
  tween->Update(1040);
  tween->Abort();
  EXPECT_TRUE(tween->Update(1100));
  tween->Finish();
  // Neither the Update nor the Finish after Abort called the setter.
  EXPECT_EQ(recorder.values, (std::vector<int>{0, 40}));
  EXPECT_EQ(recorder.finishes, 0);
}

TEST(TTween, SetterThatFinishesItsTweenRunsTheHandlerOnce) {
  // A setter whose property reacts by finishing the tween (as a layer that finishes its
  // own tweens would) on the last value and in the middle.
  for (int trigger : {100, 50}) {
    Recorder recorder;
    TTween<int>* self = nullptr;
    TTween<int> tween(
        [&](int value) {
          recorder.values.push_back(value);
          // Finish runs from within the setter, inside the tween's own Update.
          if (value == trigger) self->Finish();
        },
        0, 100, 100, 0);
    // Assigned after construction; the setter lambda reads it by reference only when it runs.
    self = &tween;
    tween.SetOnFinish([&] { ++recorder.finishes; });
    tween.Update(1000);
    // With either trigger, this Update ends the tween on the end value with one handler run.
    EXPECT_TRUE(tween.Update(1000 + trigger));
    EXPECT_EQ(recorder.last(), 100);
    EXPECT_EQ(recorder.finishes, 1) << trigger;
  }
}

TEST(TTween, HandlerMayReplaceItself) {
  Recorder recorder;
  auto tween = MakeTween(recorder, 0, 1, 10);
  auto payload = std::make_shared<int>(42);
  int seen = 0;
  tween->SetOnFinish([&, payload] {
    // Replaces the handler while it is running; the next line then reads a capture of the handler
    // being replaced.
    tween->SetOnFinish([] {});
    seen = *payload;  // the running handler's captures are still alive
  });
  // From here on, the handler's capture holds the only reference to the int.
  payload.reset();
  tween->Update(1000);
  tween->Update(1010);
  EXPECT_EQ(seen, 42);
}

}  // namespace
}  // namespace velmora
