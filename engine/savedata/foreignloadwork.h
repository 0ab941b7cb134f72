// The work that the blocks of one save from elsewhere may do, all together.
//
// Each parameter of a block is bounded on its own (classes/script/evaluationwork.h),
// but a save from elsewhere brings as many blocks as it likes: two hundred blocks each
// refused at the bound cost a minute from a file of a few hundred kilobytes. So the
// blocks such a save brings back (those queued on its cursor and on the frames of its
// call stack, and every block its load runs: the replayed pages, records, settings,
// music and sounds) share one budget, counted until they have all run: each block
// counts the bytes of its parameters and at least kBlockCost, and each "$" parameter
// the work of its evaluation, which may take at most what is left. The block that passes
// the budget, and every later block of the same load, does not run; the save is named
// in one line of the log. The player's own saves are not weighed.
//
// Why kLimit is 1 GiB: the blocks of an ordinary save, replayed, cost a few kilobytes
// each, and a save holds at most a few thousand; the budget leaves room for four
// parameters at their own bound, and the release build does a gigabyte of the costliest
// counted work in about a second.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "classes/script/evaluationwork.h"

namespace velmora {

class CScriptBlock;

class CForeignLoadWork {
 public:
  static constexpr uint64_t kLimit = uint64_t{1} << 30;
  static constexpr uint64_t kBlockCost = EvaluationWork::kWordCost;

  // The budget of the load number `load` of the save file `saveName`.
  CForeignLoadWork(std::string saveName, uint32_t load, uint64_t limit = kLimit)
      : saveName_(std::move(saveName)), load_(load), limit_(limit) {}

  const std::string& SaveName() const { return saveName_; }
  uint32_t Load() const { return load_; }

  // Takes the block's own cost; false when it passes the budget, which is then spent.
  bool TakeBlock(const CScriptBlock& block);
  // What the next parameter's evaluation may do: what is left, at most a parameter's
  // bound.
  uint64_t ParameterBound() const {
    const uint64_t left = limit_ - used_;
    return left < EvaluationWork::kBound ? left : EvaluationWork::kBound;
  }
  // Takes `work`; false when it passes the budget, which is then spent.
  bool Take(uint64_t work);
  // Nothing more of this load runs.
  bool Spent() const { return spent_; }
  uint64_t Used() const { return used_; }
  uint64_t Limit() const { return limit_; }

  // While the load replays its records, every block that runs is the save's.
  bool replaying = false;

 private:
  std::string saveName_;
  uint32_t load_;
  uint64_t limit_;
  uint64_t used_ = 0;
  bool spent_ = false;
};

}  // namespace velmora
