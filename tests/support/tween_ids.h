// Counting the tweens that some work registers: the registry's ids count up, so the
// difference of the ids given before and after, less one, is their number.
//
//   const int32_t before = test::NextTweenId();
//   ... the work ...
//   EXPECT_EQ(test::NextTweenId() - before - 1, expected);
#pragma once

#include <cstdint>

#include "classes/tween/tweenregistry.h"

namespace velmora::test {

// Registers and aborts a tween that moves nothing: the id after it.
inline int32_t NextTweenId() {
  const int32_t probe = RegisterTween(new TTween<int>([](int) {}, 0, 0, 0, 0));
  AbortTween(probe);
  return probe + 1;
}

}  // namespace velmora::test
