// What the movie target allows a movie to open while it is read and played: its own
// file and what the system and the libraries read, nothing else (not a file that a
// playlist, a manifest or a list names, wherever it lies), and no program to start.
#pragma once

#include <string>

#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/open_interposer.h"
#include "tests/fuzz/watched_places.h"

namespace velmora::fuzz {

// `movie`: the real path of the movie's file.
inline void ArmMovieWatch(const std::string& movie) {
  ArmOpenWatch([movie](const std::string& path) { return path == movie || IsSystemFile(path); });
}

// What the movie did that it may not, "" when nothing.
inline Finding EndMovieWatch() {
  DisarmOpenWatch();
  const std::string started = TakeStartedProgram();
  if (!started.empty()) return Found("a program was started", started);
  const std::string refused = TakeRefusedOpen();
  if (!refused.empty()) return Found("a file other than the movie was opened", refused);
  return "";
}

}  // namespace velmora::fuzz
