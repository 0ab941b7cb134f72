// The running game that the slot-save target reads its inputs into as saves, and the
// checks of what a save must never do, made after each input:
// - start a program, or open a file outside the game and save folders (every open and
//   every start of the process is watched while the input runs, open_interposer.h);
// - run a tag that runs code or reaches outside: the game has none of them, and here
//   their names lead to the unknown-tag path, whose log line tells that one was run;
// - get a script compiled that is not one of the game's (the foreign scripts mark
//   themselves in Lua when compiled; the engine's scripts must all be the game's);
// - change a file of the game (its script, a picture, the program);
// - hold more memory, or take more time, than a save may cost (Limits).
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/isurface.h"
#include "tests/fuzz/file_canaries.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/slot_save.h"
#include "tests/support/allocation_meter.h"

namespace velmora::fuzz {

class SlotSaveWatch {
 public:
  struct Limits {
    // The processor time of the process: several times what an input with the game's
    // own save takes (its two loads, the frames and a save: 100 to 200 ms in the
    // sanitizer build). A machine busy with other work stretches the time that passes,
    // not this.
    std::chrono::milliseconds processorTime{1000};
    // The time that passes, for an input that waits rather than works: half the
    // fuzzer's own limit, which is there for hangs.
    std::chrono::milliseconds time{5000};
    // The heap that an input may hold beyond what a load of the game's own save held:
    // the replay of a save's layer records may make pictures of up to the largest
    // picture's size together (CReplayBudget; a picture is held once, its drawing
    // keeps no copy on the heap), and a quarter of that for everything else.
    int64_t heldBytes = ISurface::MAX_BYTES + ISurface::MAX_BYTES / 4;
  };

  // Starts the game, puts its files in place and reads the game's own save once, to
  // know what a load holds.
  explicit SlotSaveWatch(const Limits& limits);
  SlotSaveWatch() : SlotSaveWatch(Limits()) {}

  CVelmora& engine() { return *game_.engine(); }
  TextStateEngine& game() { return game_; }
  // What the load of the game's own save broke, "" when nothing.
  const Finding& startFinding() const { return startFinding_; }

  void BeginInput();
  // Loads `archive` as the slot file's archive, runs and draws frames, saves again and
  // loads that once more, as a player going on would.
  void ReadSave(const std::string& archive);
  // The first property the input broke, "" when none.
  Finding EndInput();

 private:
  bool MayOpen(const std::string& path) const;

  Limits limits_;
  TextStateEngine game_;
  std::string gameFolder_;
  std::vector<std::string> unknownLines_;
  std::unique_ptr<FileCanaries> canaries_;
  std::unique_ptr<test::AllocationMeter> meter_;
  std::chrono::steady_clock::time_point start_;
  std::clock_t processorStart_ = 0;
  int64_t normalHeldBytes_ = 0;
  Finding startFinding_;
};

}  // namespace velmora::fuzz
