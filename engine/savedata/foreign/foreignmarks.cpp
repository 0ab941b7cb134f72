/*
 * Walks every block that a loaded game state and its backlog hold through one visitor, so counting
 * marks and handing blocks to a load cover exactly the same set. CountMarkedBlocks counts the
 * blocks that carry kMarkedInSave, and GiveBlocksToLoad overwrites foreignLoad with a load's
 * number, on every block or only on the marked ones.
 */
#include "engine/savedata/foreign/foreignmarks.h"

#include <vector>

#include "engine/backlog/cbacklog.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

// Calls visit(block) for every block of the state and the backlog that runs, is shown or
// is listed; not for the cursors' resume blocks, which are only compared.
template <typename Visit>
void ForEachBlock(CGameState& state, CBackLog& backlog, Visit visit) {
  const auto queue = [&visit](CBlockQueue& blocks) {
    // KeepIf serves only to reach each queued block by reference; returning true keeps every one
    // of them.
    blocks.KeepIf([&visit](CScriptBlock& block) {
      visit(block);
      return true;
    });
  };
  queue(state.caret.queue);
  for (CCaret& frame : state.callStack) queue(frame.queue);
  for (CScriptBlock& block : state.eventBlocks) visit(block);
  for (auto& [key, block] : state.pushHandlers) visit(block);
  // Page blocks and layer records share one list type, so a single nested loop covers both.
  for (CGameState::BlockLists* lists : {&state.pageBlocks, &state.layerRecords})
    for (auto& [key, blocks] : *lists)
      for (CScriptBlock& block : blocks) visit(block);
  for (auto* blocks : {&state.pageStartSettings, &state.pendingSettings, &state.soundEffectBlocks})
    for (auto& [key, block] : *blocks) visit(block);
  visit(state.musicBlock);
  for (std::vector<CScriptBlock>& page : backlog.GetPageBlocks())
    for (CScriptBlock& block : page) visit(block);
}

}  // namespace

size_t CountMarkedBlocks(CGameState& state, CBackLog& backlog) {
  size_t marked = 0;
  ForEachBlock(state, backlog, [&marked](const CScriptBlock& block) {
    if (block.foreignLoad == CScriptBlock::kMarkedInSave) ++marked;
  });
  return marked;
}

void GiveBlocksToLoad(CGameState& state, CBackLog& backlog, uint32_t load, bool markedOnly) {
  ForEachBlock(state, backlog, [load, markedOnly](CScriptBlock& block) {
    // With markedOnly false every block becomes the load's, whatever mark it had; with it true,
    // unmarked blocks keep their value.
    if (!markedOnly || block.foreignLoad == CScriptBlock::kMarkedInSave) block.foreignLoad = load;
  });
}

}  // namespace velmora
