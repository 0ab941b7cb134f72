// Whether the game goes on after a load: a cursor or a call frame restored in a wait
// must wait only for an end that the loaded game sets itself. An end that a save holds
// (the cursor's field 5, which the engine's own writer never writes) can hold the game
// for weeks; a timed wait restored with no end at all holds it for good.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

// The wait ends (non-zero fields 5) that `archive` (a game state) holds for its cursor
// and its call frames. Read by the target itself, not by the engine's reader, whose
// reading is what is being checked.
std::set<int32_t> SavedWaitEnds(const std::string& archive);

// Judges the cursors of `engine` just after it loaded `archive`, before the loaded game
// has run a block: "" when none waits on an end that the game did not set.
Finding RestoredWaitFinding(const CVelmora& engine, const std::string& archive);

}  // namespace velmora::fuzz
