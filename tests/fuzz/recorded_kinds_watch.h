// What the slot-save watch judges of the records of a game loaded from elsewhere: each
// holds only the kinds of block that the engine's own tags record there, by a table of
// the watch's own rather than the engine's (whose faults it is there to catch):
// - a page's blocks, the current page's and the backlog's: the text tags (print, rt,
//   ruby, /ruby, prohibit, indent), scein and sceout, the font tags (font, /font,
//   fontinit), the links (link, /link) and the voices (voice, /voice);
// - a page's start and pending settings: prohibit or indent;
// - a layer's record: lyc, lyprop, lyevent, lyedit, lytween, anime, video and the layer
//   event tags (setonclick and its kin, delonclick and its kin), with the id of that
//   layer;
// - the music: splay, sfadein or sxfade, or a block without command that holds only a
//   gain;
// - a sound record: seplay, sefadein or voice with its id, or a block without command
//   that holds only a gain.
#pragma once

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

// The first block of a record of `engine`'s game that its place does not hold, "" when
// none.
Finding UnrecordedKindFinding(const CVelmora& engine);

}  // namespace velmora::fuzz
