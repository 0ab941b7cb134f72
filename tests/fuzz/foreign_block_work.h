// The largest work that one block of a load from elsewhere counted (its parameters and
// its handler's loops on its meter, CForeignLoadWork::LargestBlock), judged against a
// block's own bound: the load's budget in time alone would let one block compile and
// hold a million words in the second it may take.
#pragma once

#include <cstdint>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

class ForeignBlockWork {
 public:
  // What one block may count past its bound: the last count, which passed it. None of
  // a block's counts is near this (the largest, a copy or a comparison of texts at the
  // variables' limit, counts a few tens of MiB).
  static constexpr uint64_t kLastCount = CForeignLoadWork::kBlockBound / 2;

  // The loads from now on are the input's.
  void BeginInput(CVelmora& engine);
  // A block of the input's loads that counted past its bound, "" when none did.
  Finding Judge(CVelmora& engine) const;

 private:
  uint32_t firstLoad_ = 1;
};

}  // namespace velmora::fuzz
