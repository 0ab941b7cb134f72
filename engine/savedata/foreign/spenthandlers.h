// What a load from elsewhere whose budget is spent leaves in the records that the saves
// keep: the handlers they would bring back.
//
// Its blocks that bind a layer's event (setonclick and the other five, lyevent with
// mode init) and its links go: a later load would bind them again under a fresh budget.
// Its tweens' records keep the tween and lose what they would do at its end (file,
// label, call, handler, delete). Everything else it left in the records (pictures,
// properties, text, the end values of tweens) stays, marked, and is weighed again
// wherever it is replayed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/cscriptblock.h"

namespace velmora {

using RecordLists = std::map<std::string, std::vector<CScriptBlock>>;
using SpentBlockTest = std::function<bool(const CScriptBlock&)>;

// Drops or neutralises, in the layers' replay records and the pages' blocks, the
// handlers of the blocks for which `spent` is true.
void DropSpentHandlerRecords(RecordLists& layerRecords, RecordLists& pageBlocks, const SpentBlockTest& spent);

}  // namespace velmora
