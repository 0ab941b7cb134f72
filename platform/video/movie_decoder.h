// The decoding side of a movie: the container, one picture and one sound decoder, the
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

// What the movie asks of its decoder. The FFmpeg one (platform/video/ffmpeg) is a
// module of its own, kMovieModuleName beside the program, loaded at the first movie:
// a game that plays none never loads FFmpeg and what it pulls in.
class Decoder {
 public:
  enum class Step { kWorked, kBlocked, kEnded };
  static constexpr size_t kMaxQueuedPacketBytes = size_t{64} << 20;
  static constexpr size_t kSoundPatiencePackets = 120;

  virtual ~Decoder() = default;

  virtual bool HasVideo() const = 0;
  virtual bool HasAudio() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void GetAspectRatio(int32_t& x, int32_t& y) const = 0;

  // One step: a packet read, sent or received, or a picture or a piece of sound
  // handed on. kBlocked when nothing can go on until the game thread takes something,
  // kEnded when both streams are done.
  virtual Step Work(FrameQueue& frames, PcmRing& pcm, SharedState& shared) = 0;
};

// The module's file name, and its one export: opens `path` (a Linux path); null on
// failure, with the reason in `error`.
constexpr char kMovieModuleName[] = "velmora-movie.so";
constexpr char kOpenDecoderSymbol[] = "velmora_open_movie_decoder";
using OpenDecoderFunction = Decoder* (*)(const char* path, MovieError* error);

// Opens `path` through the module, loading it the first time. Without the module (it
// is missing or does not load) every movie fails with kNoDecoder, and the first
// failure says why on the standard error.
std::unique_ptr<Decoder> OpenDecoder(const std::string& path, MovieError& error);

}  // namespace velmora::platform::video
