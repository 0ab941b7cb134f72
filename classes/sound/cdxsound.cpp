/*
 * Plays one ISound through a platform audio buffer, either holding the whole sound or streaming it
 * through two halves. OpenBuffered sizes the halves, weighs the cost with the admission and makes
 * the buffer. Play fills the first region and starts it. Update, called each frame, then either
 * polls the status of a whole sound or refills whichever half the play cursor has left. Any
 * failing platform call closes the player, letting go of buffer, device, source and admitted hold
 * together; methods return true on failure.
 */
#include "classes/sound/cdxsound.h"

#include <cmath>
#include <cstring>

#include "classes/sound/isound.h"

namespace velmora {

CDxSound::~CDxSound() {
  Close();
}

bool CDxSound::Open(std::shared_ptr<ISound> sound, bool whole) {
  return OpenBuffered(std::move(sound), whole, 1000);
}

bool CDxSound::OpenBuffered(std::shared_ptr<ISound> sound, bool whole, int32_t halfMilliseconds) {
  Close();
  if (!sound || halfMilliseconds <= 0) return true;
  device_ = platform::OpenAudioDevice();
  platform::AudioFormat format;
  format.samplesPerSec = sound->GetSamplesPerSec();
  format.bitsPerSample = sound->GetBitsPerSample();
  format.channels = sound->GetChannels();
  if (device_->SetPrimaryFormat(format)) {
    Close();
    return true;
  }
  const uint32_t blockAlign = format.BlockAlign();
  const uint64_t bytesPerSec = uint64_t{blockAlign} * format.samplesPerSec;
  // The half length in bytes, cut to whole sample frames: at 22050 Hz, 16-bit stereo (4-byte
  // frames) and 333 ms, 88200 * 333 / 1000 = 29370, trimmed to 29368.
  uint64_t half = bytesPerSec * static_cast<uint32_t>(halfMilliseconds) / 1000;
  half -= half % blockAlign;
  if (half == 0 || half > platform::kAudioBufferMaxBytes / 2) {
    Close();
    return true;
  }
  // A sound is held whole only up to kWholeLimit; the buffer then holds exactly the sound,
  // otherwise two halves.
  if (whole && sound->GetSize() > kWholeLimit) whole = false;
  const uint32_t bufferBytes = whole ? sound->GetSize() : static_cast<uint32_t>(2 * half);
  std::shared_ptr<void> held;
  if (admission_ && !admission_(bufferBytes + half + sound->GetHeldBytes() + kSoundBytes, held)) {
    Close();
    return true;
  }
  buffer_ = device_->CreateBuffer(format, bufferBytes);
  if (!buffer_) {
    Close();
    return true;
  }
  // The admission's hold is kept only once the buffer exists; on any earlier failure it is
  // released as `held` goes out of scope.
  held_ = std::move(held);
  format_ = format;
  halfSize_ = static_cast<uint32_t>(half);
  loop_.Reset(halfSize_, blockAlign);
  sound_ = std::move(sound);
  whole_ = whole;
  return false;
}

void CDxSound::Close() {
  buffer_.reset();
  device_.reset();
  sound_.reset();
  held_.reset();
  loop_.Reset(0, 0);
  halfSize_ = 0;
  state_ = STOPPED;
  whole_ = false;
  nextHalfIsSecond_ = false;
  silentHalvesLeft_ = 0;
  format_ = platform::AudioFormat();
}

bool CDxSound::Play(bool loop) {
  if (!buffer_) return true;
  // Stop can close the player on a failing call, hence the second check.
  if (state_ != STOPPED) Stop();
  if (!buffer_) return true;
  // A whole sound is written at once; a streamed one fills only the first half, and Update fills
  // the second.
  const uint32_t length = whole_ ? buffer_->GetSize() : halfSize_;
  platform::AudioRegion region;
  if (buffer_->Lock(0, length, region)) {
    Close();
    return true;
  }
  sound_->Rewind();
  loop_.Restart();
  // A sound shorter than the region is repeated to fill it when it loops.
  const int32_t read =
      loop ? loop_.Fill(*sound_, region.first, length, stopRequested_) : sound_->Read(region.first, length);
  if (read <= 0) {
    Close();
    return true;
  }
  if (static_cast<uint32_t>(read) < length) {
    FillSilence(region.first + read, length - read);
    // A short sound played once starts the countdown that RefillHalf uses to end play after the
    // half with its tail has sounded.
    if (!loop) silentHalvesLeft_ = 2;
  }
  if (buffer_->Unlock(region) || buffer_->SetCurrentPosition(0) ||
      buffer_->SetVolume(AttenuationOf(volume_)) || buffer_->Play(!(whole_ && !loop))) {
    Close();
    return true;
  }
  state_ = loop ? PLAYING_LOOPED : PLAYING_ONCE;
  nextHalfIsSecond_ = true;
  return false;
}

void CDxSound::Update() {
  if (state_ == STOPPED || !buffer_) return;
  if (whole_) {
    if (state_ == PLAYING_LOOPED) return;
    uint32_t status = 0;
    if (buffer_->GetStatus(status)) {
      Close();
      return;
    }
    if (status & platform::kAudioStatusPlaying) return;
    Finish();
    return;
  }
  RefillHalf();
}

void CDxSound::RefillHalf() {
  uint32_t play = 0;
  uint32_t write = 0;
  if (buffer_->GetCurrentPosition(play, write)) {
    Close();
    return;
  }
  // A half is refilled only while the cursor is in the other one: right after Play the cursor is
  // below halfSize_, so the second half is due on the first Update, and the first half waits until
  // the cursor passes halfSize_.
  const bool due = nextHalfIsSecond_ ? play < halfSize_ : play > halfSize_;
  if (!due) return;
  platform::AudioRegion region;
  if (buffer_->Lock(nextHalfIsSecond_ ? halfSize_ : 0, halfSize_, region)) {
    Close();
    return;
  }
  uint8_t* half = region.first;
  const int32_t read = state_ == PLAYING_LOOPED ? loop_.Fill(*sound_, half, halfSize_, stopRequested_)
                                                : sound_->Read(half, halfSize_);
  if (read == ISound::kReadError) {
    // Nothing valid to play: stop rather than play what the half held before.
    buffer_->Unlock(region);
    Finish();
    return;
  }
  if (read != ISound::kNoDataYet && static_cast<uint32_t>(read) < halfSize_) {
    const uint32_t written = static_cast<uint32_t>(read);
    // An empty loop leaves silence, not what the half held before.
    FillSilence(half + written, halfSize_ - written);
    if (state_ == PLAYING_ONCE) {
      // From the first short half, two more refills pass; the second comes when the cursor has
      // left the half with the tail, so play ends there.
      if (silentHalvesLeft_ != 0) {
        if (--silentHalvesLeft_ == 0) {
          buffer_->Unlock(region);
          Finish();
          return;
        }
      } else {
        silentHalvesLeft_ = 2;
      }
    }
  }
  if (buffer_->Unlock(region)) {
    Close();
    return;
  }
  nextHalfIsSecond_ = !nextHalfIsSecond_;
}

void CDxSound::Finish() {
  Stop();
  // Copied so the handler stays alive while it runs, even if it clears or replaces handler_.
  const FinishHandler handler = handler_;
  if (handler) handler();
}

void CDxSound::Stop() {
  if (!buffer_) return;
  state_ = STOPPED;
  if (buffer_->Stop() || buffer_->SetCurrentPosition(0)) Close();
}

void CDxSound::SetVolume(int32_t volume) {
  volume_ = volume >= 1000 ? 1000 : volume <= 0 ? 0 : volume;
  if (buffer_ && buffer_->SetVolume(AttenuationOf(volume))) Close();
}

int32_t CDxSound::AttenuationOf(int32_t volume) {
  if (volume >= 1000) return platform::kAudioVolumeMax;
  if (volume <= 0) return platform::kAudioVolumeMin;
  // A volume of 500 gives 2000 * log10(0.5) = -602.06, truncated to -602; a volume of 1 gives
  // -6000.
  return static_cast<int32_t>(2000.0 * std::log10(volume / 1000.0));
}

void CDxSound::FillSilence(uint8_t* at, uint32_t bytes) const {
  // 8-bit samples are unsigned and centred on 0x80; wider ones are silent at 0.
  if (bytes != 0) std::memset(at, format_.bitsPerSample == 8 ? 0x80 : 0, bytes);
}

}  // namespace velmora
