// The pictures and the sound setups that the blocks of one save from elsewhere make
// (foreignloadwork.h tells which blocks are the save's), each within a budget of its
// own, for however late the blocks run.
//
// Pictures: one budget of pixels (replaybudget.h) for the pages and records its load
// replays and every block it brings or leaves to run later. A block whose picture would
// pass it makes none: a layer, a frame or an edited copy is not made, a movie or a
// slider not shown, a transition not begun, and a character goes without its glyph or
// hit area; the first such block is logged, and later blocks run, making what fits.
//
// Sounds: the setup that the decoder of every Vorbis sound the blocks open builds,
// counted as the bound of one file counts it (VorbisSetupCost::values), all of them
// together within one file's bound for as long as the sounds live: twenty sounds of a
// save, each of a file whose setup stands at the bound, or of one such file under twenty
// ids, build what one file may cost (each opening builds its own decoder, whatever file
// it reads). A sound played again once its last play ended or gave way costs nothing
// more, so that a handler that plays an effect over and over goes on playing it. A
// sound past the budget does not play.
//
// Sounds: the buffers their players hold, in the budget of pixels, and their number
// (foreignsounds.h).
#pragma once

#include <cstdint>
#include <memory>

#include "classes/sound/vorbissetupcost.h"
#include "engine/savedata/foreign/foreignsounds.h"
#include "engine/savedata/foreign/replaybudget.h"

namespace velmora {

class CForeignMedia : public std::enable_shared_from_this<CForeignMedia> {
 public:
  static constexpr uint64_t kSoundSetupLimit = VorbisSetupCost::kMaxValues;

  explicit CForeignMedia(int64_t pixelLimit) : pixels(pixelLimit) {}

  // Holds the setup of a sound's decoder, of `values`, while what it answers lives;
  // null, holding nothing, when it would pass the budget.
  std::shared_ptr<void> HoldSoundSetup(uint64_t values);
  // The setups held now.
  uint64_t SoundSetupHeld() const { return soundSetupHeld_; }

  CReplayBudget pixels;
  CForeignSounds sounds{pixels};
  // A block whose pictures passed the budget was logged.
  bool picturesPastBudgetTold = false;
  // A block whose text the backlog could not render whole was logged
  // (foreignpagecharge.h).
  bool backlogTextPastBoundTold = false;

 private:
  uint64_t soundSetupHeld_ = 0;
};

}  // namespace velmora
