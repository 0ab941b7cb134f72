// Any bytes as a movie file: it opens or is refused cleanly, and an opened one plays on
// a fake clock (its sound through the sound output run on that clock) until it ends or
// a bounded number of frames has passed: every picture handed out has the size it
// claims, nothing hangs, and no other file is opened (movie_watch.h), not even a file
// beside it that the bytes name (as a playlist, a manifest or a list would), nor one
// that an earlier input left there. A file that begins as a save opens as no movie,
// whatever it holds after its header (save_head_checks.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "platform/video/movie.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/fuzz/movie_watch.h"
#include "tests/fuzz/reached.h"
#include "tests/fuzz/save_head_checks.h"

namespace {

using velmora::fuzz::Finding;
using velmora::fuzz::Found;

// The decoder's step is bounded, so it is idle again soon; a second is far beyond that.
bool WaitForDecoder(const velmora::platform::Movie& movie) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!movie.IsDecoderIdle()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Opens and plays the movie at `path`, which holds a save when `save`: what broke, ""
// when nothing.
Finding ReadMovie(const std::string& path, bool save, velmora::platform::ScopedFakeClock& clock) {
  using namespace velmora::platform;
  MovieError error = MovieError::kNone;
  std::unique_ptr<Movie> movie = Movie::Open(path, &error);
  // Past the open: the file was handed to the reader, which took it or found no movie.
  if (movie || error == MovieError::kNotAMovie) velmora::fuzz::MarkReached();
  if (!movie) return error == MovieError::kNone ? Found("a refused movie gave no reason", path) : "";
  if (save) return Found("a save was opened as a movie", path);
  int32_t x = 0, y = 0;
  movie->GetAspectRatio(x, y);
  if (x <= 0 || y <= 0)
    return Found("an opened movie has no aspect ratio", std::to_string(x) + ":" + std::to_string(y));
  movie->SetOutputSize(48, 27);
  movie->Play();
  for (int frame = 0; frame < 60 && !movie->IsFinished(); ++frame) {
    if (!WaitForDecoder(*movie)) break;
    clock.Advance(40);
    movie->Update();
    if (const MovieFrame* picture = movie->TakeFrame()) {
      if (picture->width != 48 || picture->height != 27)
        return Found("a picture is not of the size asked (48x27)",
                     std::to_string(picture->width) + "x" + std::to_string(picture->height));
      if (picture->pixels.size() != size_t{48} * 27 * 4)
        return Found("a picture's pixels do not fill its size",
                     std::to_string(picture->pixels.size()) + " bytes");
    }
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::fuzz;
  using namespace velmora::platform;
  static ScratchFolder folder("velmora-movie-fuzz");
  static ScopedFakeClock clock;
  static const bool quiet = (ForceAudioClock(true), true);
  (void)quiet;
  if (folder.path().empty())
    FailInput("movie_fuzz", Found("the scratch folder could not be made", "velmora-movie-fuzz"));
  // The seeds' playlists name it as "named.ts": a file there to be reached.
  static const bool namedWritten = static_cast<bool>(std::ofstream(folder.path() + "/named.ts") << "named");
  if (!namedWritten)
    FailInput("movie_fuzz", Found("the file beside the movie could not be written", "named.ts"));
  // The name's extension takes part in recognising the format.
  const char* const extensions[] = {"avi", "mp4", "mkv", "mpg"};
  const std::string path = folder.path() + "/movie." + extensions[size % 4];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::error_code failed;
  ArmMovieWatch(std::filesystem::canonical(path, failed).string());
  Finding finding = ReadMovie(path, InputBeginsAsASave(data, size), clock);
  const Finding opened = EndMovieWatch();
  if (finding.empty()) finding = opened;
  if (!finding.empty()) FailInput("movie_fuzz", finding);
  return 0;
}
