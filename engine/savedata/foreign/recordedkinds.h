// What the engine itself puts into each record of a slot save: the blocks it replays on
// a load and that scripts list (get_message_tags, get_backlog_tags) and run again
// through the tag tag, where they run as the game's own.
//
// A record from elsewhere holds only these kinds (savedstatefilter.h); any other block
// there is one that no tag of the engine recorded, and would run as the game's once a
// script rebuilt its page. The kinds are those the recording tags store:
// - a page's blocks (the current page's and the backlog's): the message text tags
//   (print, rt, ruby, /ruby, prohibit, indent), the text tweens shown or taken away
//   (scein, sceout), the font tags (font, /font, fontinit), the links (link, /link) and
//   the voices (voice, /voice);
// - a page's start and pending settings: prohibit or indent;
// - a layer's records: lyc, lyprop, lyevent, lyedit, lytween, anime, video and the
//   layer event bindings (setonclick, setonrollover, setonrollout, setondragin,
//   setondrag, setondragout and their delon... counterparts), each with the id of the
//   layer it is recorded under;
// - the music: the block that started the looping track (splay, sfadein, sxfade);
// - a sound effect: the block that started it looping (seplay, sefadein, voice) with
//   its id, or a block without command holding at most a gain.
//
// The handler that a link or a layer's event or tween hands its parameters to (JumpTo)
// runs when the player clicks, also for a link that a script listed and built again as
// its own: a record from elsewhere keeps it only where the game's scripts hold the
// very block; elsewhere the block keeps its jump (file, label, call) and its own
// parameters.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cscriptblock.h"

namespace velmora {

// True when the engine records a block like `block` in field `field` of a slot save
// under the key `key` (a message layer, a layer's id or a sound effect's id); true for
// every block of a field that is no record.
bool RecordedThere(int32_t field, const std::string& key, const CScriptBlock& block);

// True when `block`, kept in record field `field`, hands parameters to a handler that
// a click, an event or a tween's end runs: a link with more than its jump, a layer's
// event binding or tween with a handler.
bool HandsToAHandler(int32_t field, const CScriptBlock& block);

// Takes the handler and the parameters only it would read from such a block: it keeps
// its jump and what its own tag reads.
void DropHandler(CScriptBlock& block);

}  // namespace velmora
