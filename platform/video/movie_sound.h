// The movie's sound on the game thread: one looping buffer of the sound output, fed
// from the decoded sound a little ahead of the place it plays, and the clock that
// what it has played gives.
//
// Positions are counted in frames along one time line that never wraps: the buffer
// holds the frame at position p at (p modulo its length). Each update writes the
// decoded sound from where the last write ended up to kLeadFrames ahead of the play
// position, and silence behind it all the way round, so that an update that comes
// late plays silence rather than sound from a round before. Stretches that played as
// silence because no sound was ready do not move the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/audio/audio_system.h"
#include "platform/video/pcm_ring.h"

namespace velmora::platform::video {

class MovieSound {
 public:
  static constexpr uint32_t kBufferFrames = kAudioOutputRate / 2;
  static constexpr uint32_t kLeadFrames = kAudioOutputRate / 10;

  // Starts the looping buffer (silent until sound arrives); true on failure.
  bool Start();
  // Feeds the buffer from `pcm`; true when it took any bytes from it.
  bool Update(PcmRing& pcm);
  // Frames of decoded sound the output has played.
  uint64_t PlayedSoundFrames() const;
  // Everything written has been played; with `sourceDone` and nothing left in the
  // ring, the sound is over.
  bool HasPlayedAllWritten() const { return played_ >= soundEnd_; }
  void SetVolume(int32_t hundredthsOfDecibel);

 private:
  struct Span {
    uint64_t start;
    uint64_t frames;
    bool sound;
  };

  void Note(uint64_t frames, bool sound);
  // Writes `frames` frames at `position` through `fill` (region pointer, bytes).
  template <typename Filler>
  bool WriteAt(uint64_t position, uint64_t frames, Filler&& fill);

  std::shared_ptr<AudioDevice> device_;
  std::unique_ptr<AudioBuffer> buffer_;
  int32_t volume_ = kAudioVolumeMax;
  uint32_t lastCursor_ = 0;
  uint64_t played_ = 0;
  uint64_t written_ = 0;
  uint64_t soundEnd_ = 0;
  uint64_t soundPlayedBefore_ = 0;
  // What was written from the oldest position not yet played on.
  std::deque<Span> spans_;
};

}  // namespace velmora::platform::video
