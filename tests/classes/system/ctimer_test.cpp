/*
 * Checks that CTimer::GetInstance returns the same object on each call, and a non-null one again
 * after ReleaseInstance.
 */
#include "classes/system/ctimer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CTimer, IsOneInstanceUntilReleased) {
  CTimer* first = CTimer::GetInstance();
  EXPECT_EQ(CTimer::GetInstance(), first);
  CTimer::ReleaseInstance();
  EXPECT_NE(CTimer::GetInstance(), nullptr);
}

}  // namespace
}  // namespace velmora
