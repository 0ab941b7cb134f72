// Which blocks of a game state read from a file a load weighs, and against which load's
// budget (foreignloadwork.h).
//
// Every block that a save from elsewhere brings (queued on a cursor, an event or key
// handler, a layer record, a page block, a setting, the music, a sound, a block of a
// backlog page) is that load's, whatever mark the save gives it. A save the engine wrote
// itself keeps, for each block that carried a load from elsewhere when it was written,
// that it did (CScriptBlock field 5): such a block came from a save that the player did
// not make, and the player's saving it does not make it the player's. Loaded again, those
// blocks share the budget of a load of their own, as a save from elsewhere's do; the
// others are the player's own and are not weighed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

class CBackLog;
struct CGameState;

// How many blocks of the state and the backlog carry a save's mark
// (CScriptBlock::kMarkedInSave).
size_t CountMarkedBlocks(CGameState& state, CBackLog& backlog);
// Makes the blocks of the state and the backlog the load number `load`'s: every one, or
// with `markedOnly` those that carry a save's mark.
void GiveBlocksToLoad(CGameState& state, CBackLog& backlog, uint32_t load, bool markedOnly);

}  // namespace velmora
