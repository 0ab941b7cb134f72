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
// Sounds: the decoder's setup of every Vorbis file that the blocks open, counted as the
// bound of one file counts it (VorbisSetupCost::values), once per file: a sound played
// again from a file already counted costs nothing more. All the files together stay
// within one file's bound, so that twenty sounds of a save, each of a file whose setup
// stands at the bound, cost what one file may cost. A sound past it does not play.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "classes/sound/vorbissetupcost.h"
#include "engine/savedata/replaybudget.h"

namespace velmora {

class CForeignMedia {
 public:
  static constexpr uint64_t kSoundSetupLimit = VorbisSetupCost::kMaxValues;

  explicit CForeignMedia(int64_t pixelLimit) : pixels(pixelLimit) {}

  // Takes the setup of `file`, of `values`, unless a sound of the file was taken before;
  // false, taking nothing, when it would pass the budget.
  bool TakeSoundSetup(const std::string& file, uint64_t values);
  uint64_t SoundSetupUsed() const { return soundSetupUsed_; }

  CReplayBudget pixels;
  // A block whose pictures passed the budget was logged.
  bool picturesPastBudgetTold = false;

 private:
  uint64_t soundSetupUsed_ = 0;
  std::set<std::string> soundFiles_;
};

}  // namespace velmora
