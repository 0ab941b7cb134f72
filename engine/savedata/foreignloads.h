// The loads of saves from elsewhere in this run, each with the budget its blocks are
// weighed against (foreignloadwork.h), and the loads in a row that share one.
//
// A block that such a save brought carries the number of its load
// (CScriptBlock::foreignLoad), and so does every block its run leaves to run later: the
// number finds the load's budget however late the block runs, after any number of
// later loads. So the loads' records stay for the rest of the run (a few dozen bytes
// each, and at most a few dozen loads come between two of the player's inputs, see
// below), and a number that no load was given finds a spent budget: a marked block
// never runs unweighed.
//
// Until the player's first input after a load from elsewhere (a click, a key or a wheel
// turn that the game takes; the automatic and skip modes are none), every further load
// is one in a row: it takes at least its file's size and kLoadCost from that load's
// budget, the player's own saves too, and one from elsewhere weighs its blocks against
// the same budget. A load past it is refused. So a save whose cursor stands on the
// game's [load file="$slot"] loads itself a few dozen times, rather than for ever with
// a fresh budget each time.
//
// Why kLoadCost is 32 MiB: a load restarts the game, reads its scripts' blocks for the
// filter and replays the records, some milliseconds that no block's work counts; at
// that cost a budget takes at most 32 loads in a row, well within the budget's second.
// A game loads once and then waits for the player: it never needs a second load before
// an input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/savedata/foreignloadwork.h"

namespace velmora {

class CForeignLoads {
 public:
  static constexpr uint64_t kLoadCost = uint64_t{32} << 20;

  CForeignLoads() { unknown_.Take(1); }

  // Takes a load of a game state from a file of `fileBytes`, `inputs` being how many of
  // the player's inputs the game took so far (CInput::TakenPresses). False when it is a
  // load in a row past the budget, which is then spent.
  bool TakeLoad(uint64_t fileBytes, uint64_t inputs);
  // Begins the load of the save from elsewhere `saveName`; its number, from 1. Its
  // budget is a new one of `limit`, its pictures within `pixelLimit`, or, in a row, the
  // one it follows.
  uint32_t Begin(const std::string& saveName, uint64_t limit, uint64_t inputs,
                 int64_t pixelLimit = ISurface::MAX_BYTES);
  // The budget of the load number `load`; a spent one for a number never given.
  CForeignLoadWork& Find(uint32_t load) {
    return load != 0 && load <= loads_.size() ? *loads_[load - 1] : unknown_;
  }
  // The load that the loads in a row follow; null when the player's input came since.
  const CForeignLoadWork* LoadsInARow(uint64_t inputs) const;
  // What the player's input does: the next load is not one in a row.
  void EndLoadsInARow() { rowLoad_ = 0; }

 private:
  std::vector<std::unique_ptr<CForeignLoadWork>> loads_;
  CForeignLoadWork unknown_{std::string(), 0, 0, 0};
  // The last load from elsewhere, when no input came since: 0 when none.
  uint32_t rowLoad_ = 0;
  uint64_t rowInputs_ = 0;
};

}  // namespace velmora
