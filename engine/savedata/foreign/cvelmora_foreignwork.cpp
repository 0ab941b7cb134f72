// The budget of the blocks that saves from elsewhere bring (foreignloadwork.h): what a
// spent one leaves behind, wherever it waits (spenthandlers.h); the writes that the
// store's gate refused them; and the budgets of their pictures and sounds
// (foreignmedia.h, foreignsounds.h).
#include <algorithm>
#include <iterator>

#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/spenthandlers.h"
#include "engine/tags/boundeventblock.h"
#include "engine/tags/tagparams.h"

namespace velmora {

// The log and the sweep of spent blocks run only when TellSpent returns true after the charge.
void CVelmora::SpendForeignBudget(const CScriptBlock& block, CForeignLoadWork& foreign) {
  foreign.Spend();
  if (foreign.TellSpent()) ForeignWorkSpent(block, foreign);
}

void CVelmora::ForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign) {
  LogForeignWorkSpent(block, foreign);
  DropSpentForeignBlocks();
}

void CVelmora::DropSpentForeignBlocks() {
  // One predicate serves every place a block can wait, so all of them agree on which blocks are
  // spent.
  const auto spent = [this](const CScriptBlock& held) { return IsOfSpentLoad(held); };
  caret.queue.RemoveIf(spent);
  // Queued blocks are removed from the current caret and from every frame of the call stack.
  for (CCaret& frame : callStack) frame.queue.RemoveIf(spent);
  deferredEventBlocks.erase(std::remove_if(deferredEventBlocks.begin(), deferredEventBlocks.end(), spent),
                            deferredEventBlocks.end());
  // Event slots are emptied in place rather than erased, so the other slots keep their positions.
  for (CScriptBlock& event : eventBlocks)
    if (spent(event)) event = CScriptBlock();
  for (auto handler = pushHandlers.begin(); handler != pushHandlers.end();)
    handler = spent(handler->second) ? pushHandlers.erase(handler) : std::next(handler);
  DropSpentBoundHandlers();
  DropSpentHandlerRecords(saveData->layerRecords, saveData->pageBlocks, spent);
}

void CVelmora::DropSpentBoundHandlers() {
  // Only the callbacks that carry a block (BoundEventBlock) are the scripts'; the
  // engine's own (a transition's end, a fade's close, a link's glow) stay.
  const auto spent = [this](const std::function<void()>& callback) {
    const CScriptBlock* block = BoundEventBlock::BlockOf(callback);
    // BlockOf gives null for callbacks that carry no block; those are kept.
    return block && IsOfSpentLoad(*block);
  };
  if (stage && stage->root) stage->root->DropEventHandlersIf(spent);
  DropTweenFinishHandlersIf(spent);
  // The open bracket's queue is registered only at its end.
  if (tweenSet) tweenSet->DropFinishHandlersIf(spent);
  // Both sound managers are swept; either may be null.
  for (CSoundManager* sounds : {bgm.get(), se.get()})
    if (sounds) sounds->DropFinishHandlersIf(spent);
  if (stage)
    for (auto& [name, shown] : stage->messageLayers)
      if (auto* links = dynamic_cast<CLinkableTextLayer*>(shown.layer.get())) links->DropLinksIf(spent);
}

void CVelmora::LogPlayerDataKept(const std::string& command, const CForeignLoadWork& foreign) {
  // insert returns false for a load already in the set, so each load logs this only once.
  if (!playerDataKeptLoads_.insert(foreign.Load()).second) return;
  Log(1, "%s: [%s] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。",
      foreign.SaveName().c_str(), command.c_str());
}

void CVelmora::WriteAsLoad(uint32_t foreignLoad, const std::string& command,
                           const std::function<void(CVelmoraVariables&)>& write) {
  // The gate is armed only for a nonzero foreignLoad; once write has run, Refused tells whether it
  // turned a write away.
  CVelmoraVariables::Gate gate(*variables, foreignLoad != 0);
  write(*variables);
  if (gate.Refused()) LogPlayerDataKept(command, foreignLoads.Find(foreignLoad));
}

void CVelmora::LogForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign) {
  Log(1,
      "%s: [%s] "
      "外から来たセーブのタグの処理時間が合計%uミリ秒を超えるため、このタグと以降のタグを実行しません。",
      foreign.SaveName().c_str(), block.command.c_str(), static_cast<unsigned>(foreign.Limit() / 1000000));
}

CReplayBudget* CVelmora::PixelBudgetInForce() {
  // A replay's pixel budget comes before any foreign load's.
  if (replayPixelBudget) return replayPixelBudget;
  if (foreignLoadInForce == 0) return nullptr;
  return &foreignLoads.Find(foreignLoadInForce).Media().pixels;
}

void CVelmora::LogPicturesPastBudget(const CScriptBlock& block) {
  if (replayPixelBudget || foreignLoadInForce == 0) return;
  const CForeignLoadWork& load = foreignLoads.Find(foreignLoadInForce);
  CForeignMedia& media = load.Media();
  // Told once per load; later refusals stay silent.
  if (media.picturesPastBudgetTold) return;
  media.picturesPastBudgetTold = true;
  // Rounds up to whole megabytes: a limit of 1048577 bytes prints 2.
  const int64_t megabytes = (media.pixels.Limit() + (1 << 20) - 1) >> 20;
  Log(1,
      "%s: [%s] "
      "外から来たセーブのタグが作る画像が合わせて%"
      "dMBを超えるため、このタグの画像を作りません。以降も収まらない画"
      "像は作りません。",
      load.SaveName().c_str(), block.command.c_str(), static_cast<int>(megabytes));
}

bool CVelmora::AdmitsSoundPlayer(uint64_t bytes, std::shared_ptr<void>& held) {
  // Cleared on every call, so LogSoundPastBounds sees only the refusal from the latest admission.
  soundRefusal_ = CForeignSounds::Refusal::kNone;
  // Outside a foreign load no sound is counted or held.
  if (foreignLoadInForce == 0) return true;
  CForeignMedia& media = foreignLoads.Find(foreignLoadInForce).Media();
  held = media.sounds.Hold(media.shared_from_this(), bytes, soundRefusal_);
  if (held) return true;
  // Sounds that ended hold their players until the next opening of their manager
  // forgets them: they no longer play, and their room is given back first.
  for (CSoundManager* sounds : {bgm.get(), se.get()})
    if (sounds) sounds->ForgetStopped();
  held = media.sounds.Hold(media.shared_from_this(), bytes, soundRefusal_);
  // Remembered so the log names the load that was refused, wherever it runs.
  if (!held) soundRefusedLoad_ = foreignLoadInForce;
  return held != nullptr;
}

bool CVelmora::LogSoundPastBounds(const CScriptBlock& block) {
  // Read and cleared together, so a refusal is logged for one block at most.
  const CForeignSounds::Refusal refusal = soundRefusal_;
  soundRefusal_ = CForeignSounds::Refusal::kNone;
  if (refusal == CForeignSounds::Refusal::kNone) return false;
  const CForeignLoadWork& load = foreignLoads.Find(soundRefusedLoad_);
  CForeignMedia& media = load.Media();
  // After the first notice of this refusal, later ones stay silent but still report true.
  if (!media.sounds.TellOnce(refusal)) return true;
  const std::string file = ParamText(block, "file");
  if (refusal == CForeignSounds::Refusal::kTooMany) {
    Log(1,
        "%s: [%s file=\"%s\"] "
        "外から来たセーブのタグが鳴らす音が同時に%u個を超えるため、この音を再生しません。"
        "以降も収まらない音は再生しません。",
        load.SaveName().c_str(), block.command.c_str(), file.c_str(),
        static_cast<unsigned>(CForeignSounds::kMostAtOnce));
    return true;
  }
  const int64_t megabytes = (media.pixels.Limit() + (1 << 20) - 1) >> 20;
  Log(1,
      "%s: [%s file=\"%s\"] "
      "外から来たセーブのタグが作る画像と鳴らす音のバッファが合わせて%dMBを超えるため、この音を再生しません。"
      "以降も収まらない音は再生しません。",
      load.SaveName().c_str(), block.command.c_str(), file.c_str(), static_cast<int>(megabytes));
  return true;
}

bool CVelmora::AdmitsSoundSetup(const VorbisSetupCost& cost, std::shared_ptr<void>& held) {
  // Outside a foreign load every setup is admitted without holding anything.
  if (foreignLoadInForce == 0) return true;
  held = foreignLoads.Find(foreignLoadInForce).Media().HoldSoundSetup(cost.values);
  return held != nullptr;
}

}  // namespace velmora
