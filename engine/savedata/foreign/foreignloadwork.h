// The work that the blocks of one save from elsewhere may do, all together.
//
// Each block is bounded on its own (a bound of its parameters and its var operation's
// loops together, evaluationwork.h), but a save from elsewhere brings as many blocks as
// it likes: two hundred blocks each refused at the bound cost a minute from a file of a
// few hundred kilobytes. So the blocks such a save brings back (those queued on its
// cursor and on the frames of its call stack, its event and push handlers, and every
// block its load runs: the replayed pages, records, settings, music and sounds) share one
// budget, and so does every block they leave to run later (the handler of a tween's end,
// of an event, a key, a link or a sound, the rest of a page queued behind a click): each
// is weighed whenever it runs, however late, since it carries the number of its load
// (CScriptBlock::foreignLoad, foreignloads.h). Each block counts kBlockCost and the bytes
// of its parameters, and the work of its "$" parameters and its handler, which may take
// at most what is left and at most kBlockBound. The block that passes the budget, and
// every later block of the same load, does not run; the save is named in one line of the
// log. The player's own saves are not weighed.
//
// The load itself, and the loads that follow it in a row before the player's input, take
// from the same budget what reading and replaying them costs (foreignloads.h), and the
// blocks of a further save from elsewhere in the row are weighed against it, and so are
// their pictures and sounds (foreignmedia.h).
//
// Why kLimit is 320 MiB: the work is counted in bytes of work, each kind at what it costs
// beside a byte of a join (evaluationwork.h), and the release build does 320 MiB of any
// kind in 0.1 to 0.3 s on a quiet machine (bench/work_budget_bench.cpp). The costliest
// kind is the join itself in a program whose memory is still fresh, on a machine so
// loaded that every page it touches first costs microseconds: texts of 16 MiB joined
// again and again took 3.0 to 3.8 s for 768 MiB there, 1.3 to 1.6 s for this budget,
// within the two seconds that a save from elsewhere may take. The blocks of an ordinary
// save, replayed, cost a few kilobytes each, and a save holds at most a few thousand.
//
// Why kBlockCost is 900: running a block that counts nothing else (a var block storing a
// value, a layer's property set) takes 160 to 420 ns there, the dispatch, the lookups
// of its parameters and its handler: 900 bytes of work at a join's speed.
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

namespace velmora {

class CScriptBlock;

class CForeignLoadWork {
 public:
  static constexpr uint64_t kLimit = uint64_t{320} << 20;
  static constexpr uint64_t kBlockCost = 900;
  static constexpr uint64_t kBlockBound = uint64_t{128} << 20;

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
  // What the next block may do: what is left, at most the bound of a block from
  // elsewhere.
  uint64_t BlockBound() const {
    const uint64_t left = tally_->limit - tally_->used;
    return left < kBlockBound ? left : kBlockBound;
  }
  // Takes `work`; false when it passes the budget, which is then spent.
  bool Take(uint64_t work);
  // Takes `work`, at most what is left, leaving the refusal to the next take: the cost
  // of a load, taken once it is done.
  void Charge(uint64_t work);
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
