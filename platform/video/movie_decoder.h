// The FFmpeg side of a movie: the container, one picture and one sound decoder, the
// picture converter and the sound resampler. Opened on the caller's thread; after
// that only the decoder thread calls Work, one small step at a time, so that it can
// stop between any two steps.
//
// Packets are read only while a stream needs one; packets of the other stream wait
// in memory, up to kMaxQueuedPacketBytes (beyond that the oldest are dropped, which
// only a badly interleaved file ever reaches). The sound goes first: the clock runs
// on it. A sound stream that has given nothing while kSoundPatiencePackets pictures'
// packets wait behind a full picture queue is given up, so that a broken or empty
// sound stream never holds the pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/frame_queue.h"
#include "platform/video/movie.h"
#include "platform/video/pcm_ring.h"

namespace velmora::platform::video {

// The sound as the decoder hands it on: 16-bit stereo at the sound output's rate.
constexpr uint32_t kPcmChannels = 2;
constexpr uint32_t kPcmFrameBytes = 2 * kPcmChannels;

// What the decoder thread and the game thread share besides the two queues.
struct SharedState {
  // The size pictures are converted to: width << 32 | height (0: their own).
  std::atomic<uint64_t> outputSize{0};
  // The movie time of the first sample handed on; -1 until then. Stored before the
  // sample's bytes, so a reader that sees the bytes sees the time.
  std::atomic<int64_t> soundStart{-1};
  // No more sound will come: the stream ended, or it was given up because it gave
  // nothing while the pictures had to wait for it.
  std::atomic<bool> soundDone{false};
};

class Decoder {
 public:
  enum class Step { kWorked, kBlocked, kEnded };
  static constexpr size_t kMaxQueuedPacketBytes = size_t{64} << 20;
  static constexpr size_t kSoundPatiencePackets = 120;

  // `path` is a Linux path. Null on failure, with the reason.
  static std::unique_ptr<Decoder> Open(const std::string& path, MovieError& error);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool HasVideo() const;
  bool HasAudio() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  void GetAspectRatio(int32_t& x, int32_t& y) const;

  // One step: a packet read, sent or received, or a picture or a piece of sound
  // handed on. kBlocked when nothing can go on until the game thread takes something,
  // kEnded when both streams are done.
  Step Work(FrameQueue& frames, PcmRing& pcm, SharedState& shared);

 private:
  struct State;
  explicit Decoder(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace velmora::platform::video
