/*
 * Strips handlers from the replay records and page blocks when the caller's predicate calls a
 * block spent. Spent event-binding blocks and spent links are erased whole. Spent lytween blocks
 * stay but lose their end-action parameters. Blocks that are not spent are never touched.
 */
#include "engine/savedata/foreign/spenthandlers.h"

#include <algorithm>

namespace velmora {
namespace {

// What a tween does at its end: jump, call or run a handler (CVelmora::JumpTo), or
// delete its layer.
constexpr const char* kTweenEndParams[] = {"file", "label", "call", "handler", "delete"};

bool BindsLayerEvent(const CScriptBlock& block) {
  static const char* const kBindings[] = {"setonclick",  "setonrollover", "setonrollout",
                                          "setondragin", "setondrag",     "setondragout"};
  // Any of these six commands binds an event, whatever its parameters.
  if (std::find(std::begin(kBindings), std::end(kBindings), block.command) != std::end(kBindings))
    return true;
  if (block.command != "lyevent") return false;
  auto mode = block.params.find("mode");
  // lyevent binds only with mode set to "init"; an lyevent without a mode parameter is kept.
  return mode != block.params.end() && mode->second == "init";
}

template <typename Drops>
void EraseFrom(RecordLists& lists, Drops drops) {
  // An erase-remove pass for each key; a key whose list becomes empty stays in the map.
  for (auto& [key, blocks] : lists)
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), drops), blocks.end());
}

}  // namespace

void DropSpentHandlerRecords(RecordLists& layerRecords, RecordLists& pageBlocks,
                             const SpentBlockTest& spent) {
  EraseFrom(layerRecords,
            [&spent](const CScriptBlock& block) { return BindsLayerEvent(block) && spent(block); });
  // Tween records are edited in place rather than erased, so the tween itself still replays.
  for (auto& [id, blocks] : layerRecords)
    for (CScriptBlock& block : blocks)
      if (block.command == "lytween" && spent(block))
        for (const char* key : kTweenEndParams) block.params.erase(key);
  EraseFrom(pageBlocks,
            [&spent](const CScriptBlock& block) { return block.command == "link" && spent(block); });
}

}  // namespace velmora
