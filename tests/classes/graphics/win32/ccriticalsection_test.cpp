// The recursive lock with an owner: entries count, only the owner leaves, and a second
// thread waits until the owner has left as often as it entered.
#include "classes/graphics/win32/ccriticalsection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmora {
namespace {

TEST(CCriticalSectionTest, TheOwnerEntersAgainAndLeavesAsOften) {
  CCriticalSection section;
  EXPECT_EQ(section.GetOwner(), std::thread::id());
  section.Leave();  // not held: nothing
  EXPECT_EQ(section.GetCount(), 0);
  section.Enter();
  section.Enter();
  EXPECT_EQ(section.GetOwner(), std::this_thread::get_id());
  EXPECT_EQ(section.GetCount(), 2);
  section.Leave();
  EXPECT_EQ(section.GetOwner(), std::this_thread::get_id());
  section.Leave();
  EXPECT_EQ(section.GetOwner(), std::thread::id());
  EXPECT_EQ(section.GetCount(), 0);
  section.Leave();  // beyond the entries: nothing
  EXPECT_EQ(section.GetCount(), 0);
}

TEST(CCriticalSectionTest, AnotherThreadWaitsAndCannotLeaveForTheOwner) {
  CCriticalSection section;
  std::atomic<bool> entered{false};
  std::thread other;
  {
    CCriticalSection::CScopedLock outer(section, __FILE__, __LINE__, __func__);
    CCriticalSection::CScopedLock inner(section, __FILE__, __LINE__, __func__);
    EXPECT_EQ(inner.GetLine(), outer.GetLine() + 1);
    EXPECT_STREQ(inner.GetFunction(), "TestBody");
    other = std::thread([&] {
      section.Leave();  // not its own: nothing
      section.Enter();
      entered = true;
      EXPECT_EQ(section.GetCount(), 1);
      section.Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    EXPECT_EQ(section.GetCount(), 2);
  }
  other.join();
  EXPECT_TRUE(entered);
  section.Enter();  // the other thread has left
  section.Leave();
}

}  // namespace
}  // namespace velmora
