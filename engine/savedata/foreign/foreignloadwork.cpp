#include "engine/savedata/foreign/foreignloadwork.h"

#include "engine/cscriptblock.h"

namespace velmora {

bool CForeignLoadWork::TakeBlock(const CScriptBlock& block) {
  uint64_t bytes = block.command.size();
  for (const auto& [key, value] : block.params) bytes += key.size() + value.size();
  return Take(kBlockCost + WorkWeight::kTextByte * bytes);
}

void CForeignLoadWork::Charge(uint64_t work) {
  Tally& tally = *tally_;
  tally.used += work < tally.limit - tally.used ? work : tally.limit - tally.used;
}

bool CForeignLoadWork::Take(uint64_t work) {
  Tally& tally = *tally_;
  if (tally.spent) return false;
  if (work > tally.limit - tally.used) {
    tally.used = tally.limit;
    tally.spent = true;
    return false;
  }
  tally.used += work;
  return true;
}

}  // namespace velmora
