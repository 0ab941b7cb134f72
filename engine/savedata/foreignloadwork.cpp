/*
 * Charges a block's bytes, or other work, to the tally that its load shares with the loads in a
 * row.
 */
#include "engine/savedata/foreignloadwork.h"

#include "engine/cscriptblock.h"

namespace velmora {

bool CForeignLoadWork::TakeBlock(const CScriptBlock& block) {
  uint64_t bytes = kBlockCost + block.command.size();
  for (const auto& [key, value] : block.params) bytes += key.size() + value.size();
  return Take(bytes);
}

bool CForeignLoadWork::Take(uint64_t work) {
  Tally& tally = *tally_;
  if (tally.spent) return false;
  // Subtracting first keeps the sum from overflowing, and used never passes limit: with limit 100
  // and used 90, work 20 spends the budget.
  if (work > tally.limit - tally.used) {
    tally.used = tally.limit;
    tally.spent = true;
    return false;
  }
  tally.used += work;
  return true;
}

}  // namespace velmora
