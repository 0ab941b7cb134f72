// The replay of a save's layer records within a budget of pixels: the pictures that the
// records create together stay within the largest picture (ISurface::MAX_BYTES). A save
// is outside data: a kilobyte of records can ask for eight plain layers of the largest
// size, 8 GiB of pixels, which no game of the engine's draws at once.
//
// What a record creates is what it really gets: a plain layer by its size, weighed
// before it is made; pictures, masks and animation frames by their surfaces, each once
// however many layers show it; an MJA layer by the picture its movie opens into.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/graphics/isurface.h"

namespace velmora {

class CScriptBlock;
class CVelmora;

class CReplayBudget {
 public:
  using Surfaces = std::vector<std::shared_ptr<ISurface>>;

  explicit CReplayBudget(int64_t limit = ISurface::MAX_BYTES) : limit_(limit) {}

  // Takes `bytes` of pixels not counted before, together with those of the surfaces
  // not counted yet. True, taking nothing, when they would pass the limit. A counted
  // surface is held until the budget goes, so that no other picture takes its place
  // (and its count) meanwhile.
  bool Take(int64_t bytes, const Surfaces& surfaces = {});
  // The bytes taken so far.
  int64_t Used() const { return used_; }
  int64_t Limit() const { return limit_; }

 private:
  int64_t limit_;
  int64_t used_ = 0;
  std::set<std::shared_ptr<ISurface>> counted_;
};

// Runs one layer record as the engine's own tag, unless what it creates would pass the
// budget. True when it was dropped: nothing of it stays.
bool ReplayWithinBudget(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget);

// Runs the engine's layer records again (CSaveData::ReplayRecords: ids in key order,
// the "lyc" records first) within the budget. A record that would pass it is dropped,
// logged under the name of the save `saveName`, and taken out of the records, so that
// the next save holds what is shown; a layer whose node was not made goes with all its
// records.
void ReplayLayerRecords(CVelmora& engine, CReplayBudget& budget, const std::string& saveName);

}  // namespace velmora
