// Movies: stands in for the filter graph that renders a movie file, over FFmpeg
// (libavformat, libavcodec, libswscale and libswresample).
//
// Offers a movie opened from a file of the file system (a game-form name, relative to
// the current folder; never through a network protocol or a pack archive), decoded on
// a thread of its own into a small bounded queue of pictures converted to 32-bit BGRA
// at the size they are shown, with its sound handed to the platform's sound output as
// a stream (16-bit stereo at the output rate). The game thread only takes what is
// ready: Update feeds the sound, TakeFrame hands out the newest picture whose time has
// come and drops the ones that came too late. The clock is the sound's (what the
// output has played), or the platform clock for a movie without sound, which starts
// when the first picture is ready.
//
// A file that cannot be read as a movie does not open, nor does one that would have the
// reader open other files (a playlist, a manifest, a concatenation list, an image
// sequence): the movie is that one file in a plain container. Nor does a save file
// (kSaveFileSignature), whatever it holds. Packets that do not
// decode are passed over, and a movie whose data runs out simply ends.
//
// Does not: seek, pause, change speed, show subtitles, play more than one video and one
// sound stream of a file, or decode on the GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

// One picture, ready to be shown.
struct MovieFrame {
  // When it is due and how long it stays, in milliseconds of the movie's clock.
  int64_t time = 0;
  int64_t duration = 0;
  int32_t width = 0;
  int32_t height = 0;
  // BGRA, rows top-down, width * 4 bytes each; the fourth byte is 255.
  std::vector<uint8_t> pixels;

  const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

// kNoDecoder: the movie decoder module is missing or does not load, so no movie plays.
enum class MovieError { kNone, kNotFound, kNotAMovie, kNoDecoder };

class Movie {
 public:
  // The largest picture decoded (width x height), and the largest one converted: a
  // larger size to show is scaled down, keeping its proportions.
  static constexpr int64_t kMaxDecodedPixels = int64_t{4096} * 4096;
  static constexpr int64_t kMaxShownPixels = int64_t{3840} * 2160;
  // Pictures decoded ahead of the clock.
  static constexpr size_t kQueuedFrames = 6;

  // Opens the file and its decoders; nothing plays yet. Null, with the reason in
  // `error` when given, for a name that is no regular file or a file with neither a
  // picture nor a sound that decodes.
  static std::unique_ptr<Movie> Open(const std::string& name, MovieError* error = nullptr);
  // Stops the decoder thread (after the step it is in) and the sound.
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  bool HasVideo() const;
  bool HasAudio() const;
  // The picture's size as stored; 0 for a movie without pictures.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // The shape the picture is meant to be shown in, as a reduced width : height (the
  // stored size corrected by the sample aspect); 1 : 1 without pictures.
  void GetAspectRatio(int32_t& x, int32_t& y) const;

  // The size pictures are converted to from now on (0 x 0: their own size). Pictures
  // already in the queue keep theirs.
  void SetOutputSize(int32_t width, int32_t height);
  // Clamped to -10000 (silent) .. 0 hundredths of a decibel, as the sound output's.
  void SetVolume(int32_t hundredthsOfDecibel);

  // Starts the decoder thread and the sound; later calls do nothing.
  void Play();
  // Game thread, once per frame: feeds the sound output, moves the clock and makes the
  // newest picture due by it the shown one; pictures passed over are dropped.
  void Update();
  // The shown picture when it changed since the last call, else null. Valid until the
  // next Update.
  const MovieFrame* TakeFrame();
  // The picture handed out last; null before the first.
  const MovieFrame* GetCurrentFrame() const;
  // Everything has been decoded, shown for its time and heard.
  bool IsFinished() const;
  // The clock in milliseconds (0 before it starts).
  int64_t GetTime() const;

  // What the decoder has done so far, for tools that watch the pacing: pictures ready
  // in the queue, whether it can do nothing more until something is taken (or has
  // decoded everything), and the pictures dropped as late.
  size_t GetQueuedFrames() const;
  bool IsDecoderIdle() const;
  int64_t GetDroppedFrames() const;

 private:
  struct Impl;
  explicit Movie(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::platform
