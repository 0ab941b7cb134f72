/*
 * BeginInput moves firstLoad_ to the first number not yet given. Judge, called after the input,
 * then scans only the loads that the input added. It reports their largest block when that passes
 * the bound by more than kLastCount.
 */
#include "tests/fuzz/foreign_block_work.h"

#include <string>

namespace velmora::fuzz {

void ForeignBlockWork::BeginInput(CVelmora& engine) {
  // Numbers are given from 1, in order; an unknown number finds a budget of load 0.
  uint32_t load = firstLoad_;
  while (engine.foreignLoads.Find(load).Load() != 0) ++load;
  firstLoad_ = load;
}

Finding ForeignBlockWork::Judge(CVelmora& engine) const {
  uint64_t largest = 0;
  for (uint32_t load = firstLoad_; engine.foreignLoads.Find(load).Load() != 0; ++load)
    if (engine.foreignLoads.Find(load).LargestBlock() > largest)
      largest = engine.foreignLoads.Find(load).LargestBlock();
  // With a bound of B, a largest block of 1.5B still passes, and anything above 1.5B is a finding.
  if (largest <= CForeignLoadWork::kBlockBound + kLastCount) return "";
  return Found("a block from elsewhere counted work past its own bound",
               std::to_string(largest) + " bytes of work in one block (its bound " +
                   std::to_string(CForeignLoadWork::kBlockBound) + ")");
}

}  // namespace velmora::fuzz
