/*
 * Weighs a block before it runs as a fixed cost plus a text-byte weight for its command and each
 * parameter's key and value.
 */
#include "engine/savedata/foreign/foreignloadwork.h"

#include "engine/cscriptblock.h"

namespace velmora {

uint64_t CForeignLoadWork::WorkOf(const CScriptBlock& block) {
  uint64_t bytes = block.command.size();
  for (const auto& [key, value] : block.params) bytes += key.size() + value.size();
  return kBlockCost + WorkWeight::kTextByte * bytes;
}

}  // namespace velmora
