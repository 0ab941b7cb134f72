// What a save from elsewhere may do, in one place; and the budget of one such load.
//
// A save the engine wrote itself (savemark.h) is the player's own game. Any other (a
// server's, another player's, a forged file) is outside data, and this folder holds
// every rule of what it may do:
// - What it brings (savedstatefilter.h): data (variables, settings, pictures, text,
//   sound, positions), inert blocks (inerttags.h) and literal copies of the game's own
//   blocks (gameblockindex.h), in the game's scripts only.
// - Whose its blocks are (foreignmarks.h): every block it brings, and every block that
//   one of them leaves to run later (a queued block, a handler of a tween's end, an
//   event, a key, a link, a click or a sound, a block run through tag or Lua, the rest
//   of a page queued behind a click), carries the number of its load
//   (CScriptBlock::foreignLoad, foreignloads.h), however late it runs and after any
//   number of later loads; the player's own saves keep that mark, and their marked
//   blocks are a load of their own each time they load.
// - What its blocks may write: no game-wide or system variable (CVelmoraVariables::Gate).
// - What its blocks may make: pictures within one budget of pixels, sound setups within
//   one file's bound (foreignmedia.h, replaybudget.h); sounds' buffers within the same
//   budget as the pixels, and 32 sounds at once (foreignsounds.h); and layers that every
//   frame draws within one bound of area (framearea.h).
// - How long its blocks may run: the one budget, below.
//
// The budget is time: kBudget, two seconds of the game thread's processor time
// (platform/clock/cpu_clock.h), for the load and everything its blocks do, whenever
// they run. Every block of the load is charged what its run took, the clock read before
// and after it (foreignloadclock.h): its "$" parameters, its handler, and the pictures
// it decodes. A block that runs inside another's handler (through tag, Lua or a load's
// replay) is charged its own time, and the outer block the rest: each nanosecond once.
// The load itself is charged its reading, the game's restart and the replay of its
// pages and records as measured, and so is every load that follows it in a row before
// the player's input, from the same budget (foreignloads.h). Measured time is what the
// player waits for, whatever the handler does: an edit of a huge layer, a screenshot, a
// long evaluation cost what they cost, on this machine; a faster machine lets the same
// save go further.
//
// Past the budget, the block that passed it stops: long work asks the engine's stop
// check at intervals (CVelmora::StopRequested: an evaluation after every megabyte of
// work, a decode after every megabyte of rows, a pixel edit or a screenshot after every
// megabyte of pixels), so that a block stops within a few milliseconds of the budget
// and keeps what it already made where undoing it is not simple, but no record of it.
// That block and every later block of the load do not run, logged once under the save's
// name, and those of its blocks that wait in a queue or as an event or key handler go.
//
// The weights of work (evaluationwork.h) stay, as the bound of one block (kBlockBound:
// its counted work stops there, as a parameter's does at the game's bound) and as a
// prediction: a block is not started, nor a parameter's work done, that could not fit
// what is left of the budget even at the fastest rate any kind of work was measured at
// (kWorkPerNanosecond). So the last block of a spent budget is refused before it starts
// rather than stopped once it passed.
//
// Why two seconds: an ordinary save from elsewhere, with the pictures of an ordinary
// scene (a background of 1280 x 720, three characters of 480 x 800, a page of text),
// loads and replays in 90 ms of the release build's time, under a twentieth of it
// (bench/foreign_clock_bench.cpp); two seconds is as long a freeze as a load may cost.
// Why kWorkPerNanosecond is 32: each kind of work spent the whole budget alone on the
// release build here, a shared machine of 8 cores under a load of about 19
// (bench/work_budget_bench.cpp), and did at most 12 bytes of counted work a nanosecond
// (computed names 12.0, find of a long pattern 11.1, hmac 10.7, conversion from JIS
// 10.1; joins 4.9, comparisons 4.3, a plain block 0.6 with its clock reads). A quiet or
// faster machine does more: at 32, the prediction stays below what any kind takes, and
// refuses only what could not fit.
// Why kBlockCost is 900: running a block that counts nothing else (a var block storing a
// value, a layer's property set) takes 160 to 420 ns, the dispatch, the lookups of its
// parameters and its handler: 900 bytes of work at a join's speed.
//
// Why kBlockBound is 128 MiB: the words that a block compiles are held until it ends, and
// their storage is counted as it grows (kCompiledStorageByte a byte): within 128 MiB a
// block from elsewhere holds at most 65,536 words, 10 MiB (15 MiB while they move to
// larger storage), where a block of the game's own may hold a million. An ordinary
// parameter needs a few tens of kilobytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "classes/graphics/isurface.h"
#include "classes/script/evaluationwork.h"
#include "engine/savedata/foreign/foreignmedia.h"
#include "engine/savedata/foreign/framearea.h"

namespace velmora {

class CScriptBlock;

class CForeignLoadWork {
 public:
  static constexpr uint64_t kBudget = uint64_t{2000000000};
  static constexpr uint64_t kWorkPerNanosecond = 32;
  static constexpr uint64_t kBlockCost = 900;
  static constexpr uint64_t kBlockBound = uint64_t{128} << 20;

  // The budget, `budget` nanoseconds, of the load number `load` of the save file
  // `saveName`, its pictures within `pixelLimit`.
  CForeignLoadWork(std::string saveName, uint32_t load, uint64_t budget = kBudget,
                   int64_t pixelLimit = ISurface::MAX_BYTES)
      : saveName_(std::move(saveName)),
        load_(load),
        tally_(std::make_shared<Tally>(budget)),
        media_(std::make_shared<CForeignMedia>(pixelLimit)),
        frameArea_(std::make_shared<CFrameArea>()) {}
  // The load number `load` of `saveName`, in a row after `earlier`: the two take from
  // one budget.
  CForeignLoadWork(std::string saveName, uint32_t load, const CForeignLoadWork& earlier)
      : saveName_(std::move(saveName)),
        load_(load),
        tally_(earlier.tally_),
        media_(earlier.media_),
        frameArea_(earlier.frameArea_) {}

  const std::string& SaveName() const { return saveName_; }
  uint32_t Load() const { return load_; }

  // The work a block weighs before it runs: its own cost and its parameters' bytes.
  static uint64_t WorkOf(const CScriptBlock& block);
  // Whether `work` bytes of work, done at the fastest rate measured, fit what is left.
  bool Fits(uint64_t work) const { return !Spent() && work / kWorkPerNanosecond <= Left(); }
  // What the counted work of the next block may reach: the bound of a block from
  // elsewhere, and no more than what is left could do at the fastest rate.
  uint64_t BlockBound() const {
    const uint64_t left = Left();
    return left < kBlockBound / kWorkPerNanosecond ? left * kWorkPerNanosecond : kBlockBound;
  }
  // Charges `nanoseconds` of the game thread's time; past the budget, it is spent.
  void Charge(uint64_t nanoseconds) {
    Tally& tally = *tally_;
    tally.used += nanoseconds;
    if (tally.used > tally.limit) tally.spent = true;
  }
  // Nothing more of it runs.
  void Spend() { tally_->spent = true; }
  bool Spent() const { return tally_->spent; }
  // Whether the budget would be passed by `running` more nanoseconds.
  bool PassedWith(uint64_t running) const { return tally_->spent || running > Left(); }
  // The nanoseconds charged so far (past the limit by the overrun of the block that
  // passed it), and the limit.
  uint64_t Used() const { return tally_->used; }
  uint64_t Limit() const { return tally_->limit; }
  uint64_t Left() const { return tally_->used < tally_->limit ? tally_->limit - tally_->used : 0; }
  // True the first time it is asked once the budget is spent: it is told once.
  bool TellSpent() {
    Tally& tally = *tally_;
    if (!tally.spent || tally.told) return false;
    tally.told = true;
    return true;
  }
  // The work its blocks counted by weight (their own and their meters', evaluationwork.h)
  // beside the time they took: what the prediction's rate is measured by.
  void Weigh(uint64_t work) {
    Tally& tally = *tally_;
    tally.weighed += work;
    if (work > tally.largestBlock) tally.largestBlock = work;
  }
  uint64_t Weighed() const { return tally_->weighed; }
  // The most that one block weighed: within a block's bound, but for the one count that
  // passed it.
  uint64_t LargestBlock() const { return tally_->largestBlock; }
  // The two take from one budget.
  bool SharesBudgetWith(const CForeignLoadWork& other) const { return tally_ == other.tally_; }
  // The budgets of its pictures and sounds.
  CForeignMedia& Media() const { return *media_; }
  // The bound of what its layers make every frame draw.
  CFrameArea& FrameArea() const { return *frameArea_; }

  // While the load replays its records, every block that runs is the save's.
  bool replaying = false;

 private:
  struct Tally {
    explicit Tally(uint64_t limit) : limit(limit) {}
    uint64_t limit;
    uint64_t used = 0;
    uint64_t weighed = 0;
    uint64_t largestBlock = 0;
    bool spent = false;
    bool told = false;
  };

  std::string saveName_;
  uint32_t load_;
  std::shared_ptr<Tally> tally_;
  std::shared_ptr<CForeignMedia> media_;
  std::shared_ptr<CFrameArea> frameArea_;
};

}  // namespace velmora
