// The tags that only show, move, sound, set variables or text, or move the cursor
// within the game's scripts: what a save from elsewhere may bring back as it holds it
// (savedstatefilter.h).
//
// Any other tag acts: it runs code (Lua, native calls, a tag it builds, a macro), reaches
// outside the game (files, the network, the browser), loads or saves, or changes keys,
// debugging or the engine's modes; so do the var tag's operations on files (and those
// that a variable chooses, "$" in `system`), and any block whose "handler" is such a
// tag. The list allows rather than denies: a tag the engine learns later acts until it
// is added here.
#pragma once

#include "engine/cscriptblock.h"

namespace velmora {

// True when the block's own command is an inert tag with these parameters (its
// "handler" is not looked at).
bool IsInertCommand(const CScriptBlock& block);
// True when the block has no "handler", or its handler, run with the block's
// parameters, is an inert tag.
bool HasInertHandler(const CScriptBlock& block);
// True when running the block, and whatever it hands its parameters to, only shows,
// moves, sounds, sets variables or text, or moves the cursor.
inline bool IsInertBlock(const CScriptBlock& block) {
  return IsInertCommand(block) && HasInertHandler(block);
}

// True when the block's "file", if any, names a script (rather than a picture, a sound
// or a movie): one that the block jumps to or calls (a jump, call or link, an event
// binding, a layer event or tween, any block with a "label"), takes macros or the
// right-click script from, or hands to its "handler", which may jump.
bool NamesScriptFile(const CScriptBlock& block);

}  // namespace velmora
