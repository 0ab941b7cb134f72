// The sound player over the platform's sound output: one buffer per sound, holding the
// whole sound (short effects) or streaming it through two halves that Update refills
// by watching the play cursor once per frame. No thread or notification of its own:
// refilling and the end of play happen in Update, on the game thread.
//
// A sound longer than kWholeLimit bytes is streamed even when asked to sit whole, so
// that a long file never becomes one huge buffer. A read error stops the player
// (state 0) and counts as the end of play.
//
// A looping sound is filled through a SoundLoop (soundloop.h): a loop part that fits
// in one half-buffer (a second of the sound) plays from its samples kept in memory,
// and a longer one is rewound at most once a half. Its rounds give way to a request to
// end the program (the stop check given by the factory).
//
// What a player holds for its sound may be weighed before its buffer is made (an
// Admission, given by the factory): the buffer, the room its loop keeps (a half),
// what the source keeps (ISound::GetHeldBytes) and kSoundBytes for the rest. Refused,
// the sound does not open; admitted, what the admission left in `held` lives until
// the player lets its buffer go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "classes/sound/isoundplayer.h"
#include "classes/sound/isoundplayerfactory.h"
#include "classes/sound/soundloop.h"
#include "platform/audio/audio_system.h"

namespace velmora {

class CDxSound : public ISoundPlayer {
 public:
  // About 24 seconds of 16-bit stereo at 44.1 kHz.
  static constexpr uint32_t kWholeLimit = 4u << 20;

  // What a player and its source keep besides their buffers, files and loops: the
  // player, its voice in the mixer, the source's file stream and a Vorbis decoder's
  // working state (its setup is weighed apart, CVorbis::SetupAdmission).
  static constexpr uint64_t kSoundBytes = 64u << 10;

  using StopCheck = SoundLoop::StopCheck;
  // Asked with the bytes a sound holds before its buffer is made: false refuses it.
  using Admission = std::function<bool(uint64_t bytes, std::shared_ptr<void>& held)>;

  explicit CDxSound(StopCheck stopRequested = {}, Admission admission = {})
      : stopRequested_(std::move(stopRequested)), admission_(std::move(admission)) {}
  ~CDxSound() override;
  CDxSound(const CDxSound&) = delete;
  CDxSound& operator=(const CDxSound&) = delete;

  // OpenBuffered with halves of one second.
  bool Open(std::shared_ptr<ISound> sound, bool whole) override;
  void Close() override;
  void Update() override;
  bool Play(bool loop) override;
  void Stop() override;
  int32_t GetState() override { return state_; }
  int32_t GetVolume() override { return volume_; }
  FinishHandler GetFinishHandler() override { return handler_; }
  // 0..1000, mapped to hundredths of a decibel (see AttenuationOf); stored before a
  // sound is open, and applied on play.
  void SetVolume(int32_t volume) override;
  void SetFinishHandler(FinishHandler handler) override { handler_ = std::move(handler); }
  void ClearFinishHandler() override { handler_ = nullptr; }

  virtual bool OpenBuffered(std::shared_ptr<ISound> sound, bool whole, int32_t halfMilliseconds);

  // 2000 * log10(volume / 1000) truncated toward zero; 0 from 1000 up and the silent
  // minimum from 0 down.
  static int32_t AttenuationOf(int32_t volume);

 private:
  // Fills `bytes` at `at` with silence of the sound's sample size.
  void FillSilence(uint8_t* at, uint32_t bytes) const;
  // Stops and calls the end-of-play handler; nothing of this player is touched after.
  void Finish();
  void RefillHalf();

  StopCheck stopRequested_;
  Admission admission_;
  // What the admission left, while the buffer lives.
  std::shared_ptr<void> held_;
  SoundLoop loop_;
  std::shared_ptr<platform::AudioDevice> device_;
  std::unique_ptr<platform::AudioBuffer> buffer_;
  platform::AudioFormat format_;
  uint32_t halfSize_ = 0;
  int32_t state_ = STOPPED;
  int32_t volume_ = 1000;
  FinishHandler handler_;
  std::shared_ptr<ISound> sound_;
  bool whole_ = false;
  bool nextHalfIsSecond_ = false;
  int32_t silentHalvesLeft_ = 0;
};

// Makes the players, and keeps the sound output open from the first one on for as long
// as the factory lives: the output would otherwise close with the last sound and open
// again, tens of milliseconds each time, for the next one.
class CDxSoundFactory : public ISoundPlayerFactory {
 public:
  // Every player's loops ask `stopRequested` whether the program is to end, and
  // every player asks `admission` before it makes its buffer.
  explicit CDxSoundFactory(CDxSound::StopCheck stopRequested = {}, CDxSound::Admission admission = {})
      : stopRequested_(std::move(stopRequested)), admission_(std::move(admission)) {}

  std::shared_ptr<ISoundPlayer> Create() override {
    if (!device_) device_ = platform::OpenAudioDevice();
    return std::make_shared<CDxSound>(stopRequested_, admission_);
  }

 private:
  CDxSound::StopCheck stopRequested_;
  CDxSound::Admission admission_;
  std::shared_ptr<platform::AudioDevice> device_;
};

}  // namespace velmora
