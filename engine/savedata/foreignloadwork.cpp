#include "engine/savedata/foreignloadwork.h"

#include "engine/cscriptblock.h"

namespace velmora {

bool CForeignLoadWork::TakeBlock(const CScriptBlock& block) {
  uint64_t bytes = kBlockCost + block.command.size();
  for (const auto& [key, value] : block.params) bytes += key.size() + value.size();
  return Take(bytes);
}

bool CForeignLoadWork::Take(uint64_t work) {
  if (spent_) return false;
  if (work > limit_ - used_) {
    used_ = limit_;
    spent_ = true;
    return false;
  }
  used_ += work;
  return true;
}

}  // namespace velmora
