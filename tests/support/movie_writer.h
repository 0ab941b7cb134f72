// Movie files made by the tests at run time with FFmpeg's own command-line tool
// (never kept in the repository): pictures of flat colours chosen frame by frame, or
// one of FFmpeg's own picture and sound sources, optionally with a sound, encoded with
// the codec and container asked for. Needs no test framework, so that benchmarks and
// the fuzz seeds make their movies the same way.
//
//   test::MovieSpec spec;
//   spec.colours = {0xFF0000, 0x00FF00};   // two frames, red then green
//   spec.sound = test::Wave(...);           // optional: a WAVE file's bytes
//   game.Write("op.avi", test::MakeMovie(spec, "avi"));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {
class Movie;
}

namespace velmora::test {

struct MovieSpec {
  int32_t width = 64;
  int32_t height = 36;
  int32_t framesPerSecond = 30;
  // One 0xRRGGBB per frame; none makes a movie without pictures (unless `source`).
  std::vector<uint32_t> colours;
  // In place of the colours: a picture source of FFmpeg's, as "testsrc2=size=...".
  std::string source;
  // A WAVE file's bytes for the sound track; empty for a silent movie (unless
  // `soundSource`).
  std::string sound;
  // In place of the sound: a sound source of FFmpeg's, as "sine=frequency=440:...".
  std::string soundSource;
  // FFmpeg's names: "rawvideo" (kept as 24-bit BGR, exact), "mpeg4", "mjpeg",
  // "libx264".
  std::string videoCodec = "rawvideo";
  std::string audioCodec = "pcm_s16le";
  // The shape to show the picture in ("16:9"), empty for its own.
  std::string aspect;
  // Further options for the encoder, as FFmpeg's arguments.
  std::vector<std::string> extra;
};

// `count` frames of one colour.
std::vector<uint32_t> Repeated(uint32_t colour, int32_t count);

// The bytes of the movie in the container `extension` ("avi", "mp4", "mkv"); made
// once per spec and process. Empty, with FFmpeg's complaint on stderr (a test then
// fails where it opens the movie), when the tool is missing or fails.
std::string MakeMovie(const MovieSpec& spec, const std::string& extension);

// Where FFmpeg's tool is; empty when it is not installed.
std::string MovieTool();

// Waits (in real time, at most 20 seconds) until the movie's decoder can do nothing
// more until the game thread takes something, so that a test on a fake clock sees
// every picture that is due; true when it got there. A null movie is idle.
bool WaitForDecoder(const platform::Movie* movie);

}  // namespace velmora::test
