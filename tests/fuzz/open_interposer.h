// Watches every file the process opens, for the fuzz targets of readers that must not
// reach files they were not given (a save that names a picture, a sound or a script
// outside the game).
//
// The program that links open_interposer.cpp takes the C library's openers for its own
// (open, openat, fopen and their 64-bit and checked forms), so that the engine's code
// and the libraries it loads open through them. While the watch is armed, each open
// that succeeds is judged by its real path (the system's name for the descriptor, with
// every link resolved); an open the judge refuses is remembered, and the target asks
// for it after each input.
#pragma once

#include <functional>
#include <string>

namespace velmora::fuzz {

// True for a real path (absolute, links resolved) that may be opened.
using OpenJudge = std::function<bool(const std::string& realPath)>;

// From now on, judges the opens of every thread until Disarm.
void ArmOpenWatch(OpenJudge judge);
void DisarmOpenWatch();
// The first refused path since the last call ("" for none), and forgets it.
std::string TakeRefusedOpen();

}  // namespace velmora::fuzz
