/*
 * Checks that CTweenQueue runs its tweens one at a time, each starting in the frame the one before
 * it ends, and that Update returns true once nothing is left. The Journal records every setter
 * value and completion, so each test compares the exact sequence of calls. The queue owns the
 * tweens given to Add and deletes them. Abort drops the remaining tweens silently, while Finish
 * applies every final value in order, even when a tween's own setter or completion handler calls
 * it in the middle of a pass.
 */
#include "classes/tween/ctweenqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/tween/ttween.h"

namespace velmora {
namespace {

// Every setter call and completion as "name=value" and "name!", in order.
struct Journal {
  std::vector<std::string> entries;

  // The lambdas capture this, so the Journal must outlive every tween it makes; each test declares
  // it before the queue, so it is destroyed after the queue.
  TTween<int>* Tween(const std::string& name, int from, int to, int32_t duration, int32_t delay = 0) {
    auto* tween =
        new TTween<int>([this, name](int value) { entries.push_back(name + "=" + std::to_string(value)); },
                        from, to, duration, delay);
    tween->SetOnFinish([this, name] { entries.push_back(name + "!"); });
    return tween;
  }
  // Swapping leaves the journal empty, so each check sees only the entries made since the previous
  // Take.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(entries);
    return taken;
  }
};

using Entries = std::vector<std::string>;

TEST(CTweenQueue, EmptyQueueHasEnded) {
  CTweenQueue queue;
  EXPECT_TRUE(queue.Update(1000));
}

TEST(CTweenQueue, NextTweenStartsInTheFrameTheFrontOneEnds) {
  Journal journal;
  CTweenQueue queue;
  queue.Add(journal.Tween("a", 0, 10, 100));
  queue.Add(journal.Tween("b", 0, 20, 100, 50));
  EXPECT_FALSE(queue.Update(1000));
  EXPECT_EQ(journal.Take(), Entries{"a=0"});
  // a ends; b starts at once, its own delay counted from this frame.
  EXPECT_FALSE(queue.Update(1100));
  EXPECT_EQ(journal.Take(), (Entries{"a=10", "a!", "b=0"}));
  EXPECT_FALSE(queue.Update(1150));
  EXPECT_FALSE(queue.Update(1200));
  EXPECT_TRUE(queue.Update(1250));
  EXPECT_EQ(journal.Take(), (Entries{"b=0", "b=10", "b=20", "b!"}));
}

TEST(CTweenQueue, TweensThatStartAtTheirEndRunThroughInOneUpdate) {
  Journal journal;
  CTweenQueue queue;
  // Each tween starts at its end value, so all three finish within the first update, even with a's
  // 500 ms delay.
  queue.Add(journal.Tween("a", 1, 1, 100, 500));
  queue.Add(journal.Tween("b", 2, 2, 100));
  queue.Add(journal.Tween("c", 3, 3, 0));
  EXPECT_TRUE(queue.Update(1000));
  EXPECT_EQ(journal.Take(), (Entries{"a=1", "a!", "b=2", "b!", "c=3", "c!"}));
}

TEST(CTweenQueue, AbortDropsTheRestWithoutValues) {
  Journal journal;
  CTweenQueue queue;
  queue.Add(journal.Tween("a", 0, 10, 100));
  queue.Add(journal.Tween("b", 0, 20, 100));
  queue.Update(1000);
  queue.Update(1050);
  journal.Take();
  // After Abort no setter or completion runs again, not even for the tween halfway through.
  queue.Abort();
  EXPECT_TRUE(queue.Update(1100));
  EXPECT_TRUE(journal.Take().empty());
}

TEST(CTweenQueue, FinishAppliesEveryFinalValueInOrder) {
  Journal journal;
  CTweenQueue queue;
  queue.Add(journal.Tween("a", 0, 10, 100));
  queue.Add(journal.Tween("b", 0, 20, 100, 300));
  auto* swinging = journal.Tween("c", 5, 30, 100);
  // With yoyo set, c's final value is its start value 5, not 30; b's 300 ms delay is skipped as
  // well.
  swinging->SetYoyo(1);
  queue.Add(swinging);
  queue.Update(1000);
  journal.Take();
  queue.Finish();
  EXPECT_EQ(journal.Take(), (Entries{"a=10", "a!", "b=20", "b!", "c=5", "c!"}));
  EXPECT_TRUE(queue.Update(1100));
}

// Counts its own destruction and any call made on it.
class CountingTween : public ITween {
 public:
  CountingTween(int& destroyed, int& calls) : destroyed_(destroyed), calls_(calls) {}
  ~CountingTween() override { ++destroyed_; }
  // The comma expression counts the call and then returns false.
  bool Update(uint32_t) override { return ++calls_, false; }
  void Abort() override { ++calls_; }
  void Finish() override { ++calls_; }

 private:
  int& destroyed_;
  int& calls_;
};

TEST(CTweenQueue, DestructorDeletesTheRestWithoutCallingThem) {
  int destroyed = 0, calls = 0;
  {
    CTweenQueue queue;
    queue.Add(new CountingTween(destroyed, calls));
    queue.Add(new CountingTween(destroyed, calls));
    queue.Add(nullptr);  // ignored
  }
  // Both counted tweens are deleted without any call, and the null entry adds neither.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(calls, 0);
}

TEST(CTweenQueue, CompletionHandlerMayFinishItsOwnQueue) {
  for (bool finish : {true, false}) {
    Journal journal;
    CTweenQueue queue;
    auto* first = journal.Tween("a", 0, 10, 100);
    first->SetOnFinish([&] {
      journal.entries.push_back("a!");
      // Calling Finish from a's handler applies b's final value before Update returns; calling
      // Abort drops b with no entries.
      finish ? queue.Finish() : queue.Abort();
    });
    queue.Add(first);
    queue.Add(journal.Tween("b", 0, 20, 100));
    queue.Update(1000);
    EXPECT_TRUE(queue.Update(1100));
    Entries expected{"a=0", "a=10", "a!"};
    if (finish) expected.insert(expected.end(), {"b=20", "b!"});
    EXPECT_EQ(journal.Take(), expected) << finish;
    EXPECT_TRUE(queue.Update(1200));
  }
}

TEST(CTweenQueue, SetterMayFinishItsOwnQueueMidPass) {
  Journal journal;
  CTweenQueue queue;
  auto* first = new TTween<int>(
      [&](int value) {
        journal.entries.push_back("a=" + std::to_string(value));
        // The setter calls Finish at 1050, when a is halfway. a still gets its final value 10, and
        // "a!" never appears only because this tween has no completion handler.
        if (value == 5) queue.Finish();
      },
      0, 10, 100, 0);
  queue.Add(first);
  queue.Add(journal.Tween("b", 0, 20, 100));
  queue.Update(1000);
  EXPECT_TRUE(queue.Update(1050));
  EXPECT_EQ(journal.Take(), (Entries{"a=0", "a=5", "a=10", "b=20", "b!"}));
}

}  // namespace
}  // namespace velmora
