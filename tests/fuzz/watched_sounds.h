// The setups of the Vorbis sounds that the blocks of a save from elsewhere hold at once,
// counted where the engine plays them: the players of its sound managers are made by
// this factory, which stands in front of the engine's own. A player that opens a Vorbis
// sound while a load from elsewhere's block runs (CVelmora::foreignLoadInForce) holds
// `setupValues`, the setup of every Vorbis file of the target's game, until it closes
// or goes. The sounds they play are watched too, for what their looped fills do
// (looped_fills.h).
//
// Every player, whoever plays through it, is counted too while it holds a sound: the
// sounds held at once, and the bytes of their buffers, reckoned from the sound's format
// as the player's own rules make them: the whole sound, or two halves of a second each
// for one streamed (a long one is streamed even when asked whole), a half more for what
// its loop keeps, and what its source keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/sound/isoundplayerfactory.h"
#include "tests/fuzz/looped_fills.h"

namespace velmora {
class CVelmora;
}  // namespace velmora

namespace velmora::fuzz {

class WatchedSoundPlayers : public ISoundPlayerFactory {
 public:
  // Takes the engine's factory, which the players it makes are made by: the managers
  // made before go on using it.
  WatchedSoundPlayers(CVelmora& engine, std::unique_ptr<ISoundPlayerFactory> players, uint64_t setupValues);

  std::shared_ptr<ISoundPlayer> Create() override;
  // The most setup held at once since the last restart, and now.
  uint64_t PeakHeld() const { return tally_->peak; }
  uint64_t Held() const { return tally_->held; }
  void RestartPeak() {
    tally_->peak = tally_->held;
    tally_->peakSounds = tally_->sounds;
    tally_->peakBytes = tally_->bytes;
  }
  // The most sounds and bytes of buffers held at once since the last restart.
  uint32_t PeakSounds() const { return tally_->peakSounds; }
  uint64_t PeakBytes() const { return tally_->peakBytes; }
  LoopedFills& fills() { return *fills_; }

  struct Tally {
    uint64_t held = 0;
    uint64_t peak = 0;
    uint32_t sounds = 0;
    uint32_t peakSounds = 0;
    uint64_t bytes = 0;
    uint64_t peakBytes = 0;
  };

 private:
  CVelmora& engine_;
  std::unique_ptr<ISoundPlayerFactory> players_;
  uint64_t setupValues_;
  std::shared_ptr<Tally> tally_ = std::make_shared<Tally>();
  std::shared_ptr<LoopedFills> fills_ = std::make_shared<LoopedFills>();
};

}  // namespace velmora::fuzz
