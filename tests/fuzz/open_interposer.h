// Watches every file the process opens and every program it starts, for the fuzz
// targets of readers that must not reach files they were not given (a save that names
// a picture, a sound or a script outside the game, a movie that names another file)
// nor start anything.
//
// A program that links the interposer (velmora_watch_every_open in CMake) takes the C
// library's openers for its own: open, openat, creat, fopen, opendir, dlopen and their
// 64-bit and checked forms, so that the engine's code and the libraries it loads open
// through them. While the watch is armed, each open that succeeds is judged by its
// real path (the system's name for the descriptor or the loaded library, with every
// link resolved); an open the judge refuses is remembered, and the target asks for it
// after each input. A look at a file's state by its name (stat) is judged as an open:
// a file's times and size tell of it as its contents do (a save's date read by a
// variable), by the real path of the name's folder: a look at a link that the folder
// holds is one at the folder's entry, as a look at the link itself (lstat, not
// watched) is.
//
// It tells too, to an observer of the target's, what became of each file by its name
// while armed: opened for writing (made, changed or emptied), renamed (the old name and
// the new), removed (unlink, remove and their *at forms), or opened only to read; by
// the real path of the file, or of its folder and its last name where the file is gone.
//
// It takes the ways to start a program too (the exec family, posix_spawn, system,
// popen). While armed, none of them runs anything: the first one asked for is
// remembered, also when a forked child asked, and the call fails as the system would
// refuse it. The sanitizers' symbolizer is started by raw system calls, which no
// interposer sees.
#pragma once

#include <functional>
#include <string>

namespace velmora::fuzz {

// True for a real path (absolute, links resolved) that may be opened.
using OpenJudge = std::function<bool(const std::string& realPath)>;

// From now on, judges the opens and refuses the program starts of every thread until
// Disarm.
void ArmOpenWatch(OpenJudge judge);
void DisarmOpenWatch();
// What became of a file while armed (see above).
enum class FileEvent { kWritten, kRenamedAway, kRenamedOnto, kRemoved, kRead };
using FileEventObserver = std::function<void(FileEvent event, const std::string& realPath)>;
// From now on tells `observer` of each file event while armed, on the thread that
// caused it, one at a time; an empty one hears nothing.
void ObserveFileEvents(FileEventObserver observer);
// The first refused path since the last call ("" for none), and forgets it.
std::string TakeRefusedOpen();
// The first program start asked for since the last call, as "call: program", ("" for
// none), and forgets it.
std::string TakeStartedProgram();

}  // namespace velmora::fuzz
