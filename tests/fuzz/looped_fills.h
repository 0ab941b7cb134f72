// What the engine's players do with a looping sound in one fill of their buffer (a
// play's first fill, or the refill of a half in an update), watched through the sounds
// they play, whoever's save started them:
// - a looped sound is rewound at most twice in one fill (the play's own rewind and one
//   end of its loop part) and read at most three times: a loop part that fits in a
//   half-buffer (a second of play) is kept in memory and plays from there, and a longer
//   one ends at most once a half. A sound of a few samples read and rewound for every
//   round it plays costs thousands of reads a second, or plays silence;
// - while the watch asks for it (AskToEnd), the program is asked to end at the first
//   end of a loop part that a fill meets, as a player closing the window would, and the
//   fill must play no further round: no rewind and no read after it. The request is
//   taken back once the player's call returns, so that the input goes on.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/sound/isound.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

class LoopedFills : public std::enable_shared_from_this<LoopedFills> {
 public:
  static constexpr uint32_t kMostRewindsInAFill = 2;
  static constexpr uint32_t kMostReadsInAFill = 3;

  // The sound that a player reads, with its reads and rewinds counted here.
  std::shared_ptr<ISound> Watch(std::shared_ptr<ISound> sound);
  // A call of a player that may fill its buffer begins (`looped`: it plays or goes on
  // playing a loop) and ends; what the fill did is judged at its end. A call made inside
  // another (a finish handler that plays a sound) counts in the outer one.
  void BeginCall(bool looped);
  void EndCall();
  // Whether the fills from now on are asked to end at their first end of a loop part.
  void AskToEnd(bool ask) { askToEnd_ = ask; }
  // The first fill that broke a rule above since the last Clear, "" when none.
  const Finding& finding() const { return finding_; }
  void Clear() { finding_.clear(); }

  // Counted by the watched sounds.
  void Read(int32_t got, uint32_t asked);
  void Rewound();

 private:
  void Find(const char* what, uint32_t done, uint32_t allowed);

  bool askToEnd_ = false;
  int calls_ = 0;
  bool inLoopedCall_ = false;
  bool askedInThisCall_ = false;
  uint32_t reads_ = 0;
  uint32_t rewinds_ = 0;
  // Reads and rewinds after the program was asked to end in this call.
  uint32_t afterTheEnd_ = 0;
  Finding finding_;
};

}  // namespace velmora::fuzz
