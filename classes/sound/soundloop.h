// A looping sound's data, again and again without a gap, at a cost that follows what
// is played rather than how often the sound ends.
//
// Each time a sound ends it is rewound and read again. A rewind costs a seek at least
// (of the file, or of the Vorbis decoder through its pages), and a sound of one sample
// would be rewound for every sample of a second of play. So the first whole pass read
// after a rewind, which is the part that loops (past the intro of an intro and loop
// pair, which the first pass holds), is kept when it fits in the kept size given, and
// the loop goes on from what was kept without reading the sound again. A longer part
// ends at most once in a fill of that size: a fill rewinds the sound at most
// fill / kept size + 2 times, and the rest of a fill that would need more (a sound
// whose passes change length) is left to the caller to fill with silence.
//
// Before each rewind the stop check is asked: once the program is to end, a loop plays
// no further round.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora {

class ISound;

class SoundLoop {
 public:
  // True when the program is to end.
  using StopCheck = std::function<bool()>;

  // A new sound: forgets what was kept. Loop parts of at most `keptBytes` are kept, in
  // whole frames of `frameBytes`.
  void Reset(uint32_t keptBytes, uint32_t frameBytes);
  // The sound was rewound to its start for a new play: its first pass is read as it
  // comes. A kept loop part stays: it is what the sound plays from its start from then
  // on.
  void Restart();
  // Writes up to `bytes` at `into`: the sound from where it stands, rewound at each end.
  // Returns the bytes written, which fall short only when a round was not played (the
  // stop check, the rewinds of the fill used up, an empty loop part), or kReadError.
  int32_t Fill(ISound& sound, uint8_t* into, uint32_t bytes, const StopCheck& stopRequested);

  // Whether the loop part is kept, and its bytes.
  bool IsKept() const { return state_ == State::kKept; }
  size_t KeptBytes() const { return kept_.size(); }

 private:
  enum class State {
    // The pass that a play began with.
    kFirstPass,
    // A pass begun with a rewind, kept as it is read.
    kKeeping,
    // The loop part passed the kept size: passes are read from the sound.
    kLong,
    // The loop part is kept and plays from `kept_`.
    kKept,
  };

  void Keep(const uint8_t* bytes, uint32_t count);
  void CopyKept(uint8_t* into, uint32_t bytes);

  State state_ = State::kFirstPass;
  uint32_t keptLimit_ = 0;
  uint32_t frameBytes_ = 1;
  std::vector<uint8_t> kept_;
  size_t keptAt_ = 0;
};

}  // namespace velmora
