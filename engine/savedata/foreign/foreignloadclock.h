// The game thread's processor time, charged to the loads from elsewhere whose work runs
// (foreignloadwork.h): each nanosecond once, to the innermost work running.
//
// Work of a load begins and ends around each of its blocks, and around each load of a
// game state; work that begins inside other work (a block run by another block's
// handler, a load run by a block) interrupts it: what ran until then is the outer
// work's, what runs until it ends is its own, and the outer work goes on from there.
// Nothing else reads the clock: the game's own blocks, outside any load's work, are
// not measured at all.
//
// Work that waits for the disk (the write of the global data before a load in a row,
// which waits for the sync of the write before it) is charged the time that passes
// while it waits, on the platform's clock (platform/clock/clock.h), rather than the
// processor time, which does not see the thread asleep: the player waits for both the
// same. It is still one clock, each nanosecond charged once: the processor time that
// a wait uses lies within the time that passes, and work that begins inside a wait (a
// hook's block) interrupts it as it would other work.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/savedata/foreign/foreignloadwork.h"

namespace velmora {

class CForeignLoadClock {
 public:
  // Work of `load` begins (null: of a load not known yet to be one from elsewhere, see
  // Give); what ran since the last mark is charged to the work it interrupts.
  void Begin(CForeignLoadWork* load);
  // The innermost work ends, charged what it ran since the last mark.
  void End();
  // The innermost work is `load`'s from now on, and so is what it ran so far without a
  // load (the reading of a save, until it is known to be one from elsewhere).
  void Give(CForeignLoadWork* load);
  // The innermost work waits from now on, until EndWait: it is charged the time that
  // passes.
  void BeginWait();
  void EndWait();
  // The load whose work runs innermost; null when none, or none known yet.
  CForeignLoadWork* Running() const { return running_.empty() ? nullptr : running_.back().load; }
  // Whether the innermost work's load passed its budget, with what the work ran since
  // the last mark: the stop check's question. Reads the clock only while such work runs.
  bool RunningPastBudget();

  // A wait of the innermost work while it lives.
  class Wait {
   public:
    explicit Wait(CForeignLoadClock& clock) : clock_(clock) { clock.BeginWait(); }
    ~Wait() { clock_.EndWait(); }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

   private:
    CForeignLoadClock& clock_;
  };

  // Work of a load while it lives.
  class Scope {
   public:
    Scope(CForeignLoadClock& clock, CForeignLoadWork* load) : clock_(clock) { clock.Begin(load); }
    ~Scope() { clock_.End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CForeignLoadClock& clock_;
  };

 private:
  struct Work {
    CForeignLoadWork* load;
    // What it ran before a load was given to it.
    uint64_t unclaimed;
    // While it waits, the platform clock's time charged up to.
    bool waiting = false;
    uint64_t waitMark = 0;
  };
  // Charges what ran since the last mark to the innermost work (what passed, while it
  // waits), and marks `now`.
  void ChargeUntil(uint64_t now);
  // What the innermost work ran since its last mark until `now`, which becomes its mark
  // of the platform clock while it waits.
  uint64_t RanUntil(uint64_t now);

  std::vector<Work> running_;
  uint64_t mark_ = 0;
};

}  // namespace velmora
