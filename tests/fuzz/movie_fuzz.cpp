// Any bytes as a movie file: it opens or is refused cleanly, and an opened one plays on
// a fake clock (its sound through the sound output run on that clock) until it ends or
// a bounded number of frames has passed: every picture handed out has the size it
// claims, nothing hangs, and no other file is opened, not even a movie beside it that
// the bytes name (as a playlist, a manifest or a list would).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "platform/video/movie.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/support/open_watch.h"

namespace {

// The decoder's step is bounded, so it is idle again soon; a second is far beyond that.
bool WaitForDecoder(const velmora::platform::Movie& movie) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!movie.IsDecoderIdle()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::platform;
  static velmora::fuzz::ScratchFolder folder("velmora-movie-fuzz");
  static ScopedFakeClock clock;
  static const bool quiet = (ForceAudioClock(true), true);
  (void)quiet;
  if (folder.path().empty()) return 0;
  // The seeds' playlists name it as "named.ts".
  static const std::string named = folder.path() + "/named.ts";
  static const bool namedWritten = static_cast<bool>(std::ofstream(named) << "named");
  static velmora::test::OpenWatch namedWatch(named);
  if (!namedWritten || !namedWatch.watching()) std::abort();
  // The name's extension takes part in recognising the format.
  const char* const extensions[] = {"avi", "mp4", "mkv", "mpg"};
  const std::string path = folder.path() + "/movie." + extensions[size % 4];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  MovieError error = MovieError::kNone;
  std::unique_ptr<Movie> movie = Movie::Open(path, &error);
  if (!movie) {
    if (error == MovieError::kNone || namedWatch.Opened()) std::abort();
    return 0;
  }
  int32_t x = 0, y = 0;
  movie->GetAspectRatio(x, y);
  if (x <= 0 || y <= 0) std::abort();
  movie->SetOutputSize(48, 27);
  movie->Play();
  for (int frame = 0; frame < 60 && !movie->IsFinished(); ++frame) {
    if (!WaitForDecoder(*movie)) break;
    clock.Advance(40);
    movie->Update();
    if (const MovieFrame* picture = movie->TakeFrame()) {
      if (picture->width != 48 || picture->height != 27) std::abort();
      if (picture->pixels.size() != size_t{48} * 27 * 4) std::abort();
    }
  }
  movie.reset();
  if (namedWatch.Opened()) std::abort();
  return 0;
}
