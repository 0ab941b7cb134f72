// What the slot-save watch judges of the blocks that the game holds after a load: those
// queued on the cursor and on the call frames, bound to events and keys, kept as the
// pages, the backlog, the layer records, the settings and the sounds, where they run,
// are replayed or are listed later.
//
// - Each block that a save from elsewhere brought reads back through the tag tag as
//   itself (CScriptBlock::ToTagText, FromTagText): a game that lists a page or the
//   backlog and runs the listing through `tag` runs the very block that the load's
//   filter judged, not another one made of a part of it.
// - Once the budget of a load from elsewhere is spent, nothing more of it runs: no block
//   that carries its number is still queued, bound to run later, or held to run at the
//   end of a tween or of a sound. What it showed
//   (pages, records, the backlog) keeps its mark in the player's next save and is
//   weighed again where that save is loaded.
#pragma once

#include <functional>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

// Calls `visit` with each block held and the name of its holder, until it returns true:
// those left to run later, the pages, the layer records, the settings, the sounds and
// the backlog.
using HeldBlockVisit = std::function<bool(const char* holder, const CScriptBlock& block)>;
void VisitHeldBlocks(const CVelmora& engine, const HeldBlockVisit& visit);

// The first block held that does not read back from its tag text as itself, "" when
// none.
Finding UnreadableHeldBlockFinding(const CVelmora& engine);

// The first block left to run later (an end handler of a tween or a sound among them)
// that carries the number of a load whose budget is spent, "" when none.
Finding SpentHeldBlockFinding(CVelmora& engine);

}  // namespace velmora::fuzz
