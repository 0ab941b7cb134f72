#include "engine/savedata/replaybudget.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "classes/layer/canimationlayer.h"
#include "classes/text/ctextlayer.h"
#include "engine/cvelmora.h"
#include "engine/tags/plainlayer.h"
#include "engine/tags/tagparams.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

// A record that makes the node of its layer, rather than changing one.
bool MakesLayer(const CScriptBlock& block) {
  return block.command == "lyc" || block.command == "video" ||
         (block.command == "anime" && ParamText(block, "mode") == "init");
}

// The pictures that a display object shows: an image layer's picture and mask, or
// those of every frame of an animation.
void AddPicturesOf(const std::shared_ptr<IDisplayObject>& object, CReplayBudget::Surfaces& out) {
  if (auto* layer = dynamic_cast<ILayer*>(object.get())) {
    out.push_back(layer->GetSurface());
    out.push_back(layer->GetMask());
  } else if (auto* animation = dynamic_cast<CAnimationLayer*>(object.get())) {
    for (const auto& frame : animation->GetFrames()) AddPicturesOf(frame.second, out);
  }
}

// The bytes of the copy that an edit makes: a layer edits a copy of its own when its
// picture is shared through the surface manager (TagLyEdit).
int64_t EditCopyBytes(CVelmora& engine, const CScriptBlock& block) {
  std::shared_ptr<CLayerSet> node = engine.stage->root->Find(ParamText(block, "id"));
  std::shared_ptr<ISurface> picture = node ? node->GetSurface() : nullptr;
  if (!picture || engine.stage->surfaceManager->GetRefCount(picture.get()) <= 0) return 0;
  return picture->GetSize();
}

// The log text of what the budget left out, in the game's character set: `format`
// (UTF-8) with the limit in MiB.
std::string PastBudgetText(const char* format, const CReplayBudget& budget) {
  char message[200];
  std::snprintf(message, sizeof message, format, static_cast<int>((budget.Limit() + (1 << 20) - 1) >> 20));
  return platform::Utf8ToGameText(message);
}

// Gives a text layer (when there is one) the budget, and takes it off again however
// the tag ends.
class PixelBudgetScope {
 public:
  PixelBudgetScope(std::shared_ptr<CTextLayer> layer, IPixelBudget& budget) : layer_(std::move(layer)) {
    if (layer_) layer_->SetPixelBudget(&budget);
  }
  ~PixelBudgetScope() {
    if (layer_) layer_->SetPixelBudget(nullptr);
  }
  PixelBudgetScope(const PixelBudgetScope&) = delete;
  PixelBudgetScope& operator=(const PixelBudgetScope&) = delete;

 private:
  std::shared_ptr<CTextLayer> layer_;
};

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
  const int64_t left = limit_ - used_;
  bool passes = bytes < 0 || bytes > left;
  std::set<std::shared_ptr<ISurface>> fresh;
  int64_t total = bytes;
  for (auto surface = surfaces.begin(); surface != surfaces.end() && !passes; ++surface) {
    if (!*surface || counted_.count(*surface) || !fresh.insert(*surface).second) continue;
    total += (*surface)->GetSize();
    passes = total > left;
  }
  if (passes) {
    ++refusals_;
    return true;
  }
  used_ += total;
  counted_.insert(fresh.begin(), fresh.end());
  return false;
}

Replayed ReplayWithinBudget(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget) {
  CSurfaceManager& pictures = *engine.stage->surfaceManager;
  const bool makesFrame = block.command == "anime" && ParamText(block, "mode") != "end";
  if (block.command == "lyc" || makesFrame) {
    // The pictures are decoded (or found in use) before the tag runs, and held while it
    // runs, so that the tag finds them as they were weighed.
    CReplayBudget::Surfaces held;
    auto hold = [&](const char* key) {
      const std::string* name = FindParam(block, key);
      if (!name || name->empty()) return;
      if (std::shared_ptr<ISurface> picture = pictures.Load(*name)) held.push_back(picture);
    };
    hold("file");
    int64_t plainBytes = 0;
    PlainLayer plain;
    if (block.command == "lyc" && held.empty() && !ReadPlainLayer(block, plain)) plainBytes = plain.Bytes();
    hold("mask");
    const Replayed replayed = budget.Take(plainBytes, held) ? Replayed::kPastBudget
                              : engine.ReplayTag(block)     ? Replayed::kRefused
                                                            : Replayed::kWhole;
    for (const std::shared_ptr<ISurface>& picture : held) pictures.Release(picture.get());
    return replayed;
  }
  if (block.command == "lyedit" && budget.Take(EditCopyBytes(engine, block))) return Replayed::kPastBudget;
  if (engine.ReplayTag(block)) return Replayed::kRefused;
  if (block.command != "video") return Replayed::kWhole;
  // An MJA layer gets its picture when the movie opens: weighed then, and taken away
  // again when it does not fit.
  const std::string id = ParamText(block, "id");
  std::shared_ptr<CLayerSet> node = id.empty() ? nullptr : engine.stage->root->Find(id);
  if (!node) return Replayed::kWhole;
  CReplayBudget::Surfaces shown;
  AddPicturesOf(node->PeekBack(), shown);
  AddPicturesOf(node->GetDisplayObject(), shown);
  if (!budget.Take(0, shown)) return Replayed::kWhole;
  engine.stage->RemoveLayer(id);
  return Replayed::kPastBudget;
}

Replayed ReplayPageBlock(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget,
                         const std::string& saveName) {
  const int64_t refusals = budget.Refusals();
  {
    // The layer the block writes to: no page tag changes the current one.
    PixelBudgetScope weighed(engine.stage->currentMessageLayer, budget);
    if (engine.ReplayTag(block)) return Replayed::kRefused;
  }
  if (budget.Refusals() == refusals) return Replayed::kWhole;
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
