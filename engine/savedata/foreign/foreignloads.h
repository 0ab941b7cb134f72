// The loads of saves from elsewhere in this run, each with the budget its blocks are
// weighed against (foreignloadwork.h), and the loads in a row that share one.
//
// A block that such a save brought carries the number of its load
// (CScriptBlock::foreignLoad), and so does every block its run leaves to run later: the
// number finds the load's budget however late the block runs, after any number of
// later loads. So the loads' records stay for the rest of the run (a few dozen bytes
// each, and at most a hundred loads come between two of the player's inputs, see
// below), and a number that no load was given finds a spent budget: a marked block
// never runs unweighed.
//
// Until the player's first input after a load from elsewhere (a click, a key or a wheel
// turn that the game takes; the automatic and skip modes are none), every further load
// is one in a row: its own work (its reading, the game's restart, its replay) is
// charged to that load's budget as measured (foreignloadclock.h), the player's own
// saves too, and one from elsewhere weighs its blocks against the same budget. A load
// in a row is refused once the budget is spent, or when its reading could not fit what
// is left even at the fastest rate work was measured at (foreignloadwork.h). The first
// load is charged the same, and taken whatever it costs: its blocks then find less
// left, or nothing. So a save whose cursor stands on the game's [load file="$slot"]
// loads itself a few times, or a few dozen times for a small one, rather than for ever
// with a fresh budget each time. A game loads once and then waits for the player: it
// never needs a second load before an input.
//
// A load in a row is charged all it takes, the write of the global data before it
// included, as the time that passes while that write waits for the disk
// (foreignloadclock.h): a small save's loads cost more in the disk's syncs than in
// the processor's time. And a row holds at most kMostLoadsInARow loads of saves from
// elsewhere after its first load, whatever they cost: a save that loads itself, or
// two that load each other, stop there on every machine, however fast its disk.
// Past that, a load of a save from elsewhere is refused as an unreadable one (logged
// once a row), and the game goes on after its load block. The player's own saves,
// marked blocks and all, never count: a row of them is the game's own doing, and
// their loads still take from the budget.
// Why 16: a game loads once and then waits for the player; 16 leaves room for a
// game's own scripts that load twice or three times in a row, and costs a small save
// about 25 ms (bench/foreign_sounds_bench.cpp).
//
// What a load's reading is predicted to cost, in bytes of work (measured as the weights
// of evaluationwork.h are, bench/work_budget_bench.cpp), before it is read: kLoadCost for
// the game's restart, the reading of its scripts' blocks for the filter and the rest
// that every load does (3 to 5 ms); kReadByte for each byte of its file, read whole
// before it is known to be a save; and once its archive is read, kMadeByte for each byte
// of the elements and texts that reading it made (CSerializer::MemoryMade: a save of
// 10,000 calls and their scopes, 12 MB of them, loaded in 30 ms), kLoadedVariable for
// each of its variables and kLoadedVariableByte for each byte of their names and texts
// (250,000 small variables, a save of 4 MB, took 0.3 to 0.6 s a load, three texts of
// 16 MiB 0.8 to 1.4 s).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/script/cvariables.h"
#include "engine/savedata/foreign/foreignloadclock.h"
#include "engine/savedata/foreign/foreignloadwork.h"

namespace velmora {

class CForeignLoads {
 public:
  static constexpr uint64_t kLoadCost = uint64_t{8} << 20;
  static constexpr uint64_t kReadByte = 6;
  static constexpr uint64_t kMadeByte = 5;
  static constexpr uint64_t kLoadedVariable = 4000;
  static constexpr uint64_t kLoadedVariableByte = 40;
  static constexpr uint32_t kMostLoadsInARow = 16;

  CForeignLoads() { unknown_.Spend(); }

  // What a load of a game state costs before its archive is read: the load itself, and
  // the reading of a file of `fileBytes`.
  static uint64_t ReadingCost(uint64_t fileBytes) { return kLoadCost + kReadByte * fileBytes; }
  // What it costs once its archive is read, which made `madeBytes` of elements and texts
  // (CSerializer::MemoryMade), `variables` among them.
  static uint64_t ContentCost(uint64_t madeBytes, const CVariables::Size& variables) {
    return kMadeByte * madeBytes + kLoadedVariable * variables.count + kLoadedVariableByte * variables.bytes;
  }
  // The two together, for the save file `file` of `bytes`: what its load costs, its
  // replay's pixels apart.
  static uint64_t LoadCostOf(const uint8_t* file, size_t bytes);

  // Whether a load of a game state from a file of `fileBytes` may go on, `inputs` being
  // how many of the player's inputs the game took so far (CInput::TakenPresses), before
  // its archive is read; and then, once it is read, with what reading it is predicted
  // to cost, `cost`. Each is false when it is a load in a row that the budget cannot
  // take, which is then spent.
  bool TakeLoad(uint64_t fileBytes, uint64_t inputs);
  bool TakeContent(uint64_t cost, uint64_t inputs);
  // Whether a load of a save from elsewhere may go on, counted in the loads in a row:
  // false past kMostLoadsInARow of them after the row's first.
  bool TakeLoadFromElsewhere(uint64_t inputs);
  // True the first time it is asked in a row once a load was refused past the count:
  // it is told once.
  bool TellPastMostLoads();
  // Begins the load of the save from elsewhere `saveName`; its number, from 1. Its
  // budget is a new one of `budget` nanoseconds, its pictures within `pixelLimit`, or,
  // in a row, the one it follows. The load's work measured so far is charged to it
  // (CForeignLoadClock::Give), and so is the rest of it.
  uint32_t Begin(const std::string& saveName, uint64_t budget, uint64_t inputs,
                 int64_t pixelLimit = ISurface::MAX_BYTES);
  // A load's cost was given here once; it is measured now, and a pixel limit is no int.
  uint32_t Begin(const std::string&, uint64_t, uint64_t, int) = delete;
  // The budget of the load number `load`; a spent one for a number never given.
  CForeignLoadWork& Find(uint32_t load) {
    return load != 0 && load <= loads_.size() ? *loads_[load - 1] : unknown_;
  }
  // The load that the loads in a row follow; null when the player's input came since.
  CForeignLoadWork* LoadsInARow(uint64_t inputs) const;
  // What the player's input does: the next load is not one in a row.
  void EndLoadsInARow() { rowLoad_ = 0; }

  // What the loads' work took, charged as it runs.
  CForeignLoadClock clock;

 private:
  std::vector<std::unique_ptr<CForeignLoadWork>> loads_;
  CForeignLoadWork unknown_{std::string(), 0, 0, 0};
  // The last load from elsewhere, when no input came since: 0 when none.
  uint32_t rowLoad_ = 0;
  uint64_t rowInputs_ = 0;
  // The loads of saves from elsewhere in the row after its first; whether one past the
  // count was refused, and told.
  uint32_t rowFromElsewhere_ = 0;
  bool rowPastMost_ = false;
  bool rowPastMostTold_ = false;
};

}  // namespace velmora
