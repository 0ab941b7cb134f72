#include "engine/savedata/foreign/replaybudget.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

// A record that makes the node of its layer, rather than changing one.
bool MakesLayer(const CScriptBlock& block) {
  return block.command == "lyc" || block.command == "video" ||
         (block.command == "anime" && ParamText(block, "mode") == "init");
}

// The log text of what the budget left out, in the game's character set: `format`
// (UTF-8) with the limit in MiB.
std::string PastBudgetText(const char* format, const CReplayBudget& budget) {
  char message[200];
  std::snprintf(message, sizeof message, format, static_cast<int>((budget.Limit() + (1 << 20) - 1) >> 20));
  return platform::Utf8ToGameText(message);
}

// While it lives, the pictures made are weighed against `budget`
// (CVelmora::PixelBudgetInForce).
class ReplayBudgetInForce {
 public:
  ReplayBudgetInForce(CVelmora& engine, CReplayBudget& budget)
      : engine_(engine), outer_(engine.replayPixelBudget) {
    engine.replayPixelBudget = &budget;
  }
  ~ReplayBudgetInForce() { engine_.replayPixelBudget = outer_; }
  ReplayBudgetInForce(const ReplayBudgetInForce&) = delete;
  ReplayBudgetInForce& operator=(const ReplayBudgetInForce&) = delete;

 private:
  CVelmora& engine_;
  CReplayBudget* outer_;
};

// Replays the block within the budget: true when the budget refused any of its
// pictures; `refused` tells whether the replay refused the block, `pastArea` whether the
// bound of area of its load from elsewhere refused its layers.
bool ReplayPastBudget(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget, bool& refused,
                      bool& pastArea) {
  const int64_t refusals = budget.Refusals();
  // The block runs as its load's, or as the one whose records replay.
  const uint32_t load = block.foreignLoad != 0 ? block.foreignLoad : engine.foreignLoadInForce;
  const CForeignLoadWork* foreign = load != 0 ? &engine.foreignLoads.Find(load) : nullptr;
  const int64_t areaRefusals = foreign ? foreign->FrameArea().Refusals() : 0;
  ReplayBudgetInForce inForce(engine, budget);
  refused = engine.ReplayTag(block);
  pastArea = foreign && foreign->FrameArea().Refusals() != areaRefusals;
  return budget.Refusals() != refusals;
}

void EraseOne(std::vector<CScriptBlock>& records, const CScriptBlock& block) {
  for (auto record = records.begin(); record != records.end(); ++record) {
    if (*record == block) {
      records.erase(record);
      return;
    }
  }
}

}  // namespace

bool CReplayBudget::Take(int64_t bytes, const Surfaces& surfaces) {
  const int64_t left = Left();
  bool passes = bytes < 0 || bytes > left;
  Surfaces fresh;
  int64_t total = bytes;
  for (auto surface = surfaces.begin(); surface != surfaces.end() && !passes; ++surface) {
    if (!*surface || counted_.count(*surface) ||
        std::find(fresh.begin(), fresh.end(), *surface) != fresh.end())
      continue;
    fresh.push_back(*surface);
    total += (*surface)->GetSize();
    passes = total > left;
  }
  if (passes) {
    ++refusals_;
    return true;
  }
  used_ += total;
  counted_.insert(fresh.begin(), fresh.end());
  if (counted_.size() >= 2 * countedAfterForgetting_ + kForgetAtLeast) {
    for (auto counted = counted_.begin(); counted != counted_.end();)
      counted = counted->expired() ? counted_.erase(counted) : std::next(counted);
    countedAfterForgetting_ = counted_.size();
  }
  return false;
}

bool CReplayBudget::Refuses(int64_t bytes) {
  if (bytes >= 0 && bytes <= Left()) return false;
  ++refusals_;
  return true;
}

bool CReplayBudget::TakeKept(const std::vector<KeptCopy>& copies) {
  int64_t more = 0;
  for (const KeptCopy& copy : copies) {
    auto found = kept_.find({copy.holder, copy.slot});
    const int64_t before = found != kept_.end() ? found->second : 0;
    if (copy.bytes > before) more += copy.bytes - before;
    if (more > Left()) {
      ++refusals_;
      return true;
    }
  }
  used_ += more;
  for (const KeptCopy& copy : copies) {
    int64_t& taken = kept_[{copy.holder, copy.slot}];
    taken = std::max(taken, copy.bytes);
  }
  // Holders that went are forgotten as the surfaces are.
  if (kept_.size() >= 2 * keptAfterForgetting_ + kForgetAtLeast) {
    for (auto kept = kept_.begin(); kept != kept_.end();)
      kept = kept->first.first.expired() ? kept_.erase(kept) : std::next(kept);
    keptAfterForgetting_ = kept_.size();
  }
  return false;
}

bool CReplayBudget::Hold(int64_t bytes) {
  if (bytes < 0 || bytes > Left()) return true;
  held_ += bytes;
  return false;
}

Replayed ReplayWithinBudget(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget) {
  bool refused = false;
  bool pastArea = false;
  if (ReplayPastBudget(engine, block, budget, refused, pastArea)) return Replayed::kPastBudget;
  if (pastArea) return Replayed::kPastFrameArea;
  return refused ? Replayed::kRefused : Replayed::kWhole;
}

Replayed ReplayPageBlock(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget,
                         const std::string& saveName) {
  bool refused = false;
  bool pastArea = false;
  const bool pastBudget = ReplayPastBudget(engine, block, budget, refused, pastArea);
  if (refused) return Replayed::kRefused;
  if (!pastBudget) return Replayed::kWhole;
  const std::string line = block.MakeErrorMessage(
      saveName,
      PastBudgetText("画像が合わせて%dMBを超えるため、セーブデータから文字やリンクの一部を作りません。",
                     budget));
  engine.Log(1, "%s", line.c_str());
  return Replayed::kInPart;
}

void ReplayLayerRecords(CVelmora& engine, CReplayBudget& budget, const std::string& saveName) {
  const std::string pastBudget =
      PastBudgetText("レイヤーの画像が合わせて%dMBを超えるため、セーブデータから実行しません。", budget);
  // The replayed tags record nothing, but a handler may still reach the map: run
  // copies.
  std::map<std::string, std::vector<CScriptBlock>>& records = engine.saveData->layerRecords;
  const std::map<std::string, std::vector<CScriptBlock>> replayed = records;
  // Layers whose node was not made: their other records would change nothing.
  std::set<std::string> notMade;
  for (const bool creation : {true, false}) {
    for (const auto& [id, blocks] : replayed) {
      if (notMade.count(id)) continue;
      for (const CScriptBlock& block : blocks) {
        if ((block.command == "lyc") != creation) continue;
        const Replayed replayed = ReplayWithinBudget(engine, block, budget);
        if (replayed == Replayed::kWhole) continue;
        if (replayed == Replayed::kPastBudget) {
          const std::string line = block.MakeErrorMessage(saveName, pastBudget);
          engine.Log(1, "%s", line.c_str());
        }
        if (!MakesLayer(block)) {
          EraseOne(records[id], block);
          continue;
        }
        notMade.insert(id);
        records.erase(id);
        break;
      }
    }
  }
}

}  // namespace velmora
