// The sounds that the blocks of one save from elsewhere play (foreignloadwork.h tells
// which blocks are the save's), held within two bounds for as long as they live:
// - their memory: what the player holds for each (its buffer, the room its loop keeps
//   and what its source keeps: CDxSound::Admission), in the one budget of what the
//   load's results keep, beside its pictures (replaybudget.h);
// - their number: kMostAtOnce sounds at once.
// A block whose sound would pass either plays nothing, each bound logged once a load;
// later blocks run, playing what fits. A sound gives its room back when its player lets
// its buffers go: closed, replaced, or ended and forgotten (a sound past a bound first
// forgets those that ended), so that a handler that plays an effect again and again
// goes on playing it. The game's own sounds are not held here, and the player's own
// save charges the marked blocks it brings back again, as their load's.
//
// Why the budget of the pictures rather than one of its own: the goal is what a load
// from elsewhere leaves in memory, whatever it makes of it. A sibling budget of the
// same limit would let a save keep a gigabyte of pictures and another of sounds.
// Pictures stay counted once taken, as their replay is; sounds are held only while
// they live, because an ordinary game plays and ends effects all the time.
// Why 32 at once: an ordinary scene plays its music, a voice, an ambient loop or two
// and a few effects, under ten (bench/foreign_sounds_bench.cpp counts three); a
// cross-fade holds two tracks. 32 leaves room for any of those and stays far below
// what the memory budget allows, so that a save of many short sounds stops at their
// number, the same on every machine.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class CReplayBudget;

class CForeignSounds {
 public:
  static constexpr uint32_t kMostAtOnce = 32;

  // Why a sound was not held.
  enum class Refusal { kNone, kTooMany, kPastMemory };

  // Its sounds' memory is held in `memory`, which outlives it.
  explicit CForeignSounds(CReplayBudget& memory) : memory_(memory) {}
  CForeignSounds(const CForeignSounds&) = delete;
  CForeignSounds& operator=(const CForeignSounds&) = delete;

  // Holds one sound of `bytes` while what it answers lives, which keeps `owner` (what
  // keeps this alive) alive too; null, holding nothing, when it would pass a bound,
  // which `refusal` tells.
  std::shared_ptr<void> Hold(std::shared_ptr<const void> owner, uint64_t bytes, Refusal& refusal);
  // The sounds held now, and their bytes.
  uint32_t Held() const { return held_; }
  int64_t BytesHeld() const { return bytes_; }

  // Whether a sound past each bound was logged: each is told once, whichever a load
  // meets first.
  bool TellOnce(Refusal refusal) {
    bool& told = refusal == Refusal::kTooMany ? tooManyTold_ : pastMemoryTold_;
    if (told) return false;
    told = true;
    return true;
  }

 private:
  friend struct HeldSound;

  CReplayBudget& memory_;
  uint32_t held_ = 0;
  int64_t bytes_ = 0;
  bool tooManyTold_ = false;
  bool pastMemoryTold_ = false;
};

}  // namespace velmora
