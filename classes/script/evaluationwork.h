// The work that evaluating one tag parameter may do, and the stop request heard
// while it is done.
//
// Expressions come from scripts and from save data, and a few bytes of either can ask
// for terabytes of work: a text doubled in a few rounds and then compared thousands of
// times, a sum of millions of terms, a "$" chain whose text grows every round. Every
// step of a compile or an evaluation counts the bytes it copies, compares and scans,
// and every word compiled or run at least kWordCost of them; past the bound the work
// ends and the parameter gives nothing, as a text over the limit does.
//
// Why kBound is 256 MiB: an ordinary parameter ("$f.count+1", a computed name, a
// comparison of two short texts) costs a few kilobytes at most, most of it its compile.
// The costliest work a game can mean is done on texts at the variables' limit of
// 16 MiB: joining two of them, or comparing them, counts up to 48 MiB; the bound leaves
// room for five such steps in one parameter, and for half a million words of a
// generated expression. It also bounds what the work can hold: the storage of compiled
// words is counted before it is taken, so no parameter holds more than the bound in
// compiled words; and the release build does 256 MiB of the costliest kind of work
// (building compiled words) in about a second.
//
// A request to end the program (a signal, the window closed) is looked for after every
// kWorkBetweenStopChecks bytes of work, so that a long evaluation gives way within a
// fraction of a second.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace velmora {

class EvaluationWork {
 public:
  // True when the work is to give up because the program is ending.
  using StopCheck = std::function<bool()>;

  static constexpr uint64_t kBound = uint64_t{256} << 20;
  static constexpr uint64_t kWordCost = 64;
  static constexpr uint64_t kWorkBetweenStopChecks = uint64_t{1} << 20;

  explicit EvaluationWork(uint64_t bound = kBound, StopCheck stopRequested = {})
      : bound_(bound), stopRequested_(std::move(stopRequested)) {
    PlanNextLook();
  }

  // Counts `bytes` of work; false when the work is to end (the bound passed, or a stop
  // was asked for), then and at every later count. One addition and one comparison
  // until the next look at the bound or at the stop check.
  bool Count(uint64_t bytes) {
    used_ += bytes;
    return used_ < nextLook_ || Look();
  }

  // Starts counting again from nothing within `bound`, with the same stop check: a
  // meter kept for one use after another, which constructs no stop check each time.
  void Restart(uint64_t bound) {
    if (bound == bound_) return Restart();
    bound_ = bound;
    used_ = 0;
    ended_ = overBound_ = stopped_ = false;
    stopAt_ = kWorkBetweenStopChecks;
    PlanNextLook();
  }

  // Starts counting again from nothing, with the same bound and stop check.
  void Restart() {
    // Short of a look, nothing but the count changed since the last start.
    const bool unchanged = !ended_ && used_ < kWorkBetweenStopChecks;
    used_ = 0;
    if (unchanged) return;
    ended_ = overBound_ = stopped_ = false;
    stopAt_ = kWorkBetweenStopChecks;
    PlanNextLook();
  }

  bool Ended() const { return ended_; }
  bool OverBound() const { return overBound_; }
  bool Stopped() const { return stopped_; }
  uint64_t Used() const { return used_; }
  uint64_t Bound() const { return bound_; }

 private:
  bool Look() {
    if (ended_) return false;
    if (used_ > bound_) return End(overBound_);
    if (used_ >= stopAt_) {
      if (stopRequested_ && stopRequested_()) return End(stopped_);
      stopAt_ = used_ + kWorkBetweenStopChecks;
    }
    PlanNextLook();
    return true;
  }
  bool End(bool& why) {
    why = ended_ = true;
    nextLook_ = 0;
    return false;
  }
  // The next count that passes the bound or reaches the next stop check looks.
  void PlanNextLook() { nextLook_ = bound_ < stopAt_ ? bound_ + 1 : stopAt_; }

  uint64_t bound_;
  StopCheck stopRequested_;
  uint64_t used_ = 0;
  uint64_t nextLook_ = 0;
  uint64_t stopAt_ = kWorkBetweenStopChecks;
  bool ended_ = false;
  bool overBound_ = false;
  bool stopped_ = false;
};

}  // namespace velmora
