/*
 * Wraps each player that the engine's factory makes so that all players share one tally. While a
 * player holds a sound, it counts one sound and that sound's buffer bytes, and each count raises
 * its peak. A Vorbis sound opened while CVelmora::foreignLoadInForce is nonzero also counts the
 * setup values. Open counts only after the inner player has opened, and Release takes back what
 * that open counted, on Close, on the next Open and on destruction. Play and Update run between
 * the looped fills' BeginCall and EndCall, and each opened sound passes through LoopedFills::Watch
 * first.
 */
#include "tests/fuzz/watched_sounds.h"

#include <algorithm>
#include <utility>

#include "classes/sound/cdxsound.h"
#include "classes/sound/cvorbis.h"
#include "classes/sound/isound.h"
#include "engine/cvelmora.h"

namespace velmora::fuzz {
namespace {

// What a player holds for `sound`, opened whole or streamed.
uint64_t BufferBytesOf(ISound& sound, bool whole) {
  // Bytes in one second of the sound's format; for 44100 Hz, two channels and 16 bits this is
  // 44100*2*16/8 = 176400. The first factor is widened to uint64_t, so the whole product is
  // computed in 64 bits.
  const uint64_t second =
      uint64_t{sound.GetSamplesPerSec()} * sound.GetChannels() * sound.GetBitsPerSample() / 8;
  // A whole open beyond CDxSound::kWholeLimit counts as streamed; with the example above, a
  // streamed sound gives 2*176400 + 176400 = 529200 bytes before the source's held bytes are
  // added.
  const bool wholeFits = whole && sound.GetSize() <= CDxSound::kWholeLimit;
  return (wholeFits ? sound.GetSize() : 2 * second) + second + sound.GetHeldBytes();
}

// The engine's player, with the setup of the Vorbis sound it holds counted.
class WatchedPlayer : public ISoundPlayer {
 public:
  WatchedPlayer(std::shared_ptr<ISoundPlayer> player, CVelmora& engine, uint64_t setupValues,
                std::shared_ptr<WatchedSoundPlayers::Tally> tally, std::shared_ptr<LoopedFills> fills)
      : player_(std::move(player)),
        engine_(engine),
        setupValues_(setupValues),
        tally_(std::move(tally)),
        fills_(std::move(fills)) {}
  ~WatchedPlayer() override { Release(); }

  bool Open(std::shared_ptr<ISound> sound, bool whole) override {
    Release();
    // Both the Vorbis check and the byte count read the sound before it is moved into the fills'
    // watch.
    const bool vorbis = dynamic_cast<CVorbis*>(sound.get()) != nullptr;
    const uint64_t bytes = sound ? BufferBytesOf(*sound, whole) : 0;
    // A true result from the inner player, read the same way as Play's `failed`, returns at once
    // with nothing counted.
    if (player_->Open(fills_->Watch(std::move(sound)), whole)) return true;
    bytes_ = bytes;
    tally_->bytes += bytes_;
    tally_->peakBytes = std::max(tally_->peakBytes, tally_->bytes);
    open_ = true;
    tally_->peakSounds = std::max(tally_->peakSounds, ++tally_->sounds);
    // Only Vorbis sounds opened during a load from elsewhere hold the setup values; other sounds
    // count only as a sound and its bytes.
    if (vorbis && engine_.foreignLoadInForce != 0) {
      held_ = setupValues_;
      tally_->held += held_;
      tally_->peak = std::max(tally_->peak, tally_->held);
    }
    return false;
  }
  void Close() override {
    player_->Close();
    Release();
  }
  void Update() override {
    fills_->BeginCall(player_->GetState() == PLAYING_LOOPED);
    player_->Update();
    fills_->EndCall();
  }
  bool Play(bool loop) override {
    fills_->BeginCall(loop);
    const bool failed = player_->Play(loop);
    fills_->EndCall();
    return failed;
  }
  void Stop() override { player_->Stop(); }
  int32_t GetState() override { return player_->GetState(); }
  int32_t GetVolume() override { return player_->GetVolume(); }
  FinishHandler GetFinishHandler() override { return player_->GetFinishHandler(); }
  void SetVolume(int32_t volume) override { player_->SetVolume(volume); }
  void SetFinishHandler(FinishHandler handler) override { player_->SetFinishHandler(std::move(handler)); }
  void ClearFinishHandler() override { player_->ClearFinishHandler(); }

 private:
  // Takes back what the last counted Open added and zeroes it, so a second call changes nothing;
  // the sound count drops only when open_ shows that one was counted.
  void Release() {
    tally_->held -= held_;
    held_ = 0;
    tally_->bytes -= bytes_;
    bytes_ = 0;
    if (open_) --tally_->sounds;
    open_ = false;
  }

  std::shared_ptr<ISoundPlayer> player_;
  CVelmora& engine_;
  uint64_t setupValues_;
  std::shared_ptr<WatchedSoundPlayers::Tally> tally_;
  std::shared_ptr<LoopedFills> fills_;
  uint64_t held_ = 0;
  uint64_t bytes_ = 0;
  bool open_ = false;
};

}  // namespace

WatchedSoundPlayers::WatchedSoundPlayers(CVelmora& engine, std::unique_ptr<ISoundPlayerFactory> players,
                                         uint64_t setupValues)
    : engine_(engine), players_(std::move(players)), setupValues_(setupValues) {}

std::shared_ptr<ISoundPlayer> WatchedSoundPlayers::Create() {
  std::shared_ptr<ISoundPlayer> player = players_->Create();
  if (!player) return nullptr;
  // A null from the engine's factory is passed through unwrapped. Every wrapper shares this
  // factory's tally and fills, so the counts and peaks cover all players at once.
  return std::make_shared<WatchedPlayer>(std::move(player), engine_, setupValues_, tally_, fills_);
}

}  // namespace velmora::fuzz
