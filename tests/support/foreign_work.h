// Work of a block weighed against the budget of a save from elsewhere
// (foreignloadwork.h), for tests that set the budget below it, and the spending of a
// load's budget, for tests of what a spent load leaves behind.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/cvelmora.h"

namespace velmora::test {

// About 3 MiB of work where the variable "long" holds a text of a megabyte: the text
// compared three times.
inline constexpr char kComparisonsOfALongText[] = "$long==long&&long==long&&long==long";
// Less than that work.
constexpr uint64_t kBudgetBelowTheComparisons = uint64_t{2} << 20;

// Spends the budget of the load `load` from elsewhere as a block that passes it does:
// nothing more of that load runs. With `dropHeld`, what the load left waiting goes then,
// as the engine drops it (CVelmora::DropSpentForeignBlocks); without, it stays where it
// waits, for tests of what refuses it when its time comes.
inline void SpendForeignBudget(CVelmora& engine, uint32_t load, bool dropHeld = true) {
  engine.foreignLoads.Find(load).Take(std::numeric_limits<uint64_t>::max());
  if (dropHeld) engine.DropSpentForeignBlocks();
}

}  // namespace velmora::test
