/*
 * Streams the decoded PCM into a looping output buffer of kBufferFrames frames, once Start has
 * succeeded. Each Update measures how far the play cursor moved, writes ring data up to
 * kLeadFrames ahead of it, and clears the rest of the round so that a stalled decoder plays
 * silence, not old sound. spans_ records each written run as sound or silence, which lets
 * PlayedSoundFrames count only sound that has played.
 */
#include "platform/video/movie_sound.h"

#include <algorithm>
#include <cstring>

#include "platform/video/movie_decoder.h"

namespace velmora::platform::video {

bool MovieSound::Start() {
  device_ = OpenAudioDevice();
  AudioFormat format;
  format.samplesPerSec = kAudioOutputRate;
  format.bitsPerSample = 16;
  format.channels = kPcmChannels;
  buffer_ = device_->CreateBuffer(format, kBufferFrames * kPcmFrameBytes);
  // A true return from SetVolume or Play counts as failure, as does Start's own true return.
  if (!buffer_ || buffer_->SetVolume(volume_) || buffer_->Play(true)) {
    buffer_.reset();
    device_.reset();
    return true;
  }
  return false;
}

void MovieSound::SetVolume(int32_t hundredthsOfDecibel) {
  volume_ = hundredthsOfDecibel;
  if (buffer_) buffer_->SetVolume(volume_);
}

template <typename Filler>
bool MovieSound::WriteAt(uint64_t position, uint64_t frames, Filler&& fill) {
  if (frames == 0) return false;
  AudioRegion region;
  const uint32_t offset = static_cast<uint32_t>(position % kBufferFrames) * kPcmFrameBytes;
  if (buffer_->Lock(offset, static_cast<uint32_t>(frames) * kPcmFrameBytes, region)) return true;
  fill(region.first, region.firstBytes);
  // A locked region that crosses the buffer's end comes back in two parts.
  if (region.second) fill(region.second, region.secondBytes);
  return buffer_->Unlock(region);
}

void MovieSound::Note(uint64_t frames, bool sound) {
  if (!spans_.empty() && spans_.back().sound == sound)
    spans_.back().frames += frames;
  else
    spans_.push_back(Span{written_, frames, sound});
  written_ += frames;
}

bool MovieSound::Update(PcmRing& pcm) {
  if (!buffer_) return false;
  uint32_t play = 0, write = 0;
  if (buffer_->GetCurrentPosition(play, write)) return false;
  const uint32_t playFrame = play / kPcmFrameBytes;
  const uint32_t writeFrame = write / kPcmFrameBytes;
  // Wraps the cursor's move: with 1000 frames, last at 900 and now at 100, played_ grows by 200; a
  // full round between two calls would go uncounted.
  played_ += (playFrame + kBufferFrames - lastCursor_) % kBufferFrames;
  lastCursor_ = playFrame;
  // The output may already have taken everything up to its write cursor: whatever
  // was not written by then has played as silence.
  const uint64_t writable = played_ + (writeFrame + kBufferFrames - playFrame) % kBufferFrames;
  if (written_ < writable) Note(writable - written_, false);

  bool took = false;
  const uint64_t target = played_ + kLeadFrames;
  const uint64_t ready = pcm.Available() / kPcmFrameBytes;
  const uint64_t frames = target > written_ ? std::min(target - written_, ready) : 0;
  // WriteAt returns false on success; only then are the frames noted as sound.
  if (frames != 0 && !WriteAt(written_, frames, [&](uint8_t* to, uint32_t bytes) { pcm.Read(to, bytes); })) {
    Note(frames, true);
    soundEnd_ = written_;
    took = true;
  }
  const uint64_t round = played_ + kBufferFrames;
  if (round > written_)
    WriteAt(written_, round - written_, [](uint8_t* to, uint32_t bytes) { std::memset(to, 0, bytes); });

  // Spans wholly played fold into soundPlayedBefore_, so PlayedSoundFrames needs to look only at
  // the front span.
  while (!spans_.empty() && spans_.front().start + spans_.front().frames <= played_) {
    if (spans_.front().sound) soundPlayedBefore_ += spans_.front().frames;
    spans_.pop_front();
  }
  return took;
}

uint64_t MovieSound::PlayedSoundFrames() const {
  uint64_t frames = soundPlayedBefore_;
  if (!spans_.empty() && spans_.front().sound && played_ > spans_.front().start)
    frames += std::min(played_ - spans_.front().start, spans_.front().frames);
  return frames;
}

}  // namespace velmora::platform::video
