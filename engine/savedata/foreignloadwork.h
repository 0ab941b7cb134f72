// The work that the blocks of one save from elsewhere may do, all together.
//
// Each block is bounded on its own (one parameter's bound for all its parameters and
// its var operation's loops together, evaluationwork.h), but a save from elsewhere
// brings as many blocks as it likes: two hundred blocks each refused at the bound cost
// a minute from a file of a few hundred kilobytes. So the blocks such a save brings
// back (those queued on its cursor and on the frames of its call stack, its event and
// push handlers, and every block its load runs: the replayed pages, records, settings,
// music and sounds) share one budget, and so does every block they leave to run later
// (the handler of a tween's end, of an event, a key, a link or a sound, the rest of a
// page queued behind a click): each is weighed whenever it runs, however late, since
// it carries the number of its load (CScriptBlock::foreignLoad, foreignloads.h). Each
// block counts the bytes of its parameters and at least kBlockCost, and the work of its
// "$" parameters and its handler, which may take at most what is left. The block that
// passes the budget, and every later block of the same load, does not run; the save is
// named in one line of the log. The player's own saves are not weighed.
//
// Loads in a row share one budget (foreignloads.h): the loads that follow a load from
// elsewhere before the player's input take from its budget, and their blocks, when they
// come from elsewhere too, are weighed against it, and so are their pictures and sounds
// (foreignmedia.h).
//
// Why kLimit is 1 GiB: the blocks of an ordinary save, replayed, cost a few kilobytes
// each, and a save holds at most a few thousand; the budget leaves room for four blocks
// at their own bound, and the release build does a gigabyte of the costliest counted
// work in about a second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "classes/graphics/isurface.h"
#include "classes/script/evaluationwork.h"
#include "engine/savedata/foreignmedia.h"

namespace velmora {

class CScriptBlock;

class CForeignLoadWork {
 public:
  static constexpr uint64_t kLimit = uint64_t{1} << 30;
  static constexpr uint64_t kBlockCost = EvaluationWork::kWordCost;

  // The budget of the load number `load` of the save file `saveName`, its pictures
  // within `pixelLimit`.
  CForeignLoadWork(std::string saveName, uint32_t load, uint64_t limit = kLimit,
                   int64_t pixelLimit = ISurface::MAX_BYTES)
      : saveName_(std::move(saveName)),
        load_(load),
        tally_(std::make_shared<Tally>(limit)),
        media_(std::make_shared<CForeignMedia>(pixelLimit)) {}
  // The load number `load` of `saveName`, in a row after `earlier`: the two take from
  // one budget.
  CForeignLoadWork(std::string saveName, uint32_t load, const CForeignLoadWork& earlier)
      : saveName_(std::move(saveName)), load_(load), tally_(earlier.tally_), media_(earlier.media_) {}

  const std::string& SaveName() const { return saveName_; }
  uint32_t Load() const { return load_; }

  // Takes the block's own cost; false when it passes the budget, which is then spent.
  bool TakeBlock(const CScriptBlock& block);
  // What the next block may do: what is left, at most a block's bound.
  uint64_t BlockBound() const {
    const uint64_t left = tally_->limit - tally_->used;
    return left < EvaluationWork::kBound ? left : EvaluationWork::kBound;
  }
  // Takes `work`; false when it passes the budget, which is then spent.
  bool Take(uint64_t work);
  // Nothing more of this load runs.
  bool Spent() const { return tally_->spent; }
  uint64_t Used() const { return tally_->used; }
  uint64_t Limit() const { return tally_->limit; }
  // The two take from one budget.
  bool SharesBudgetWith(const CForeignLoadWork& other) const { return tally_ == other.tally_; }
  // The budgets of its pictures and sounds.
  CForeignMedia& Media() const { return *media_; }

  // While the load replays its records, every block that runs is the save's.
  bool replaying = false;

 private:
  struct Tally {
    explicit Tally(uint64_t limit) : limit(limit) {}
    uint64_t limit;
    uint64_t used = 0;
    bool spent = false;
  };

  std::string saveName_;
  uint32_t load_;
  std::shared_ptr<Tally> tally_;
  std::shared_ptr<CForeignMedia> media_;
};

}  // namespace velmora
