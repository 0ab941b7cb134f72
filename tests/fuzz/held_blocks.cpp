#include "tests/fuzz/held_blocks.h"

#include <functional>
#include <string>
#include <vector>

#include "classes/sound/csoundmanager.h"
#include "classes/string/mbstring.h"
#include "classes/tween/ctweenqueue.h"
#include "classes/tween/tweenregistry.h"
#include "engine/backlog/cbacklog.h"
#include "engine/tags/boundeventblock.h"

namespace velmora::fuzz {
namespace {

using Visit = HeldBlockVisit;

template <typename Blocks>
bool VisitAll(const char* holder, const Blocks& blocks, const Visit& visit) {
  for (const CScriptBlock& block : blocks)
    if (visit(holder, block)) return true;
  return false;
}

template <typename Map>
bool VisitValues(const char* holder, const Map& blocks, const Visit& visit) {
  for (const auto& [key, block] : blocks)
    if (visit(holder, block)) return true;
  return false;
}

template <typename Map>
bool VisitLists(const char* holder, const Map& lists, const Visit& visit) {
  for (const auto& [key, blocks] : lists)
    if (VisitAll(holder, blocks, visit)) return true;
  return false;
}

// The blocks left to run later: queued on the cursor and the call frames, bound to
// events and keys. Returns true once `visit` has.
bool VisitBlocksLeftToRun(const CVelmora& engine, const Visit& visit) {
  if (VisitAll("the cursor's queue", engine.caret.queue, visit)) return true;
  for (const CCaret& frame : engine.callStack)
    if (VisitAll("a call frame's queue", frame.queue, visit)) return true;
  return VisitAll("the deferred event blocks", engine.deferredEventBlocks, visit) ||
         VisitAll("the event blocks", engine.eventBlocks, visit) ||
         VisitValues("the key handlers", engine.pushHandlers, visit);
}

// The blocks that tweens and sounds run at their end, where the engine's drop of a
// spent load looks for them: the registry's tweens, the open bracket of tweens and the
// sounds. Asks each and takes none. Returns true once `visit` has.
bool VisitEndHandlers(CVelmora& engine, const Visit& visit) {
  bool visited = false;
  const auto ask = [&visit, &visited](const char* holder) {
    return [&visit, &visited, holder](const std::function<void()>& handler) {
      const CScriptBlock* block = BoundEventBlock::BlockOf(handler);
      if (!visited && block) visited = visit(holder, *block);
      return false;
    };
  };
  DropTweenFinishHandlersIf(ask("the end of a tween"));
  if (engine.tweenSet) engine.tweenSet->DropFinishHandlersIf(ask("the end of a tween"));
  for (CSoundManager* sounds : {engine.bgm.get(), engine.se.get()})
    if (sounds) sounds->DropFinishHandlersIf(ask("the end of a sound"));
  return visited;
}

// The block as the log shows it, after the name of its holder, a NUL byte (where a tag
// text ends) as an escape.
std::string Shown(const char* holder, const CScriptBlock& block) {
  const std::string line = ReplaceAll(block.MakeErrorMessage("", ""), std::string(1, '\0'), "\\0");
  const size_t tag = line.find("): [") + 3;
  return std::string(holder) + ": " + line.substr(tag, line.size() - tag - 1);
}

}  // namespace

void VisitHeldBlocks(const CVelmora& engine, const Visit& visit) {
  const CSaveData& saved = *engine.saveData;
  if (VisitBlocksLeftToRun(engine, visit) || VisitLists("the pages", saved.pageBlocks, visit) ||
      VisitLists("the layer records", saved.layerRecords, visit) ||
      VisitValues("the settings of the pages' start", saved.pageStartSettings, visit) ||
      VisitValues("the settings of the next page", saved.pendingSettings, visit) ||
      VisitValues("the sound effects", saved.soundEffectBlocks, visit) ||
      (saved.musicRecorded && visit("the music", saved.musicBlock)))
    return;
  for (const std::vector<CScriptBlock>& page : engine.backlog->GetPageBlocks())
    if (VisitAll("the backlog", page, visit)) return;
}

Finding UnreadableHeldBlockFinding(const CVelmora& engine) {
  Finding finding;
  VisitHeldBlocks(engine, [&finding](const char* holder, const CScriptBlock& block) {
    // An empty block runs nothing and lists as nothing.
    if (block.command.empty()) return false;
    CScriptBlock read;
    if (CScriptBlock::FromTagText(block.ToTagText(), read) && read.command == block.command &&
        read.params == block.params)
      return false;
    finding = Found("a block from elsewhere reads back through tag as another", Shown(holder, block));
    return true;
  });
  return finding;
}

Finding SpentHeldBlockFinding(CVelmora& engine) {
  Finding finding;
  // What was shown (pages, records, the backlog) keeps its mark and is weighed again
  // where it is replayed; only what waits to run must go with the budget.
  const auto spent = [&engine, &finding](const char* holder, const CScriptBlock& block) {
    // An empty block (an event without its block) runs nothing.
    if (block.command.empty() || block.foreignLoad == 0 ||
        !engine.foreignLoads.Find(block.foreignLoad).Spent())
      return false;
    finding = Found("a block that a spent budget refused is still held", Shown(holder, block));
    return true;
  };
  if (!VisitBlocksLeftToRun(engine, spent)) VisitEndHandlers(engine, spent);
  return finding;
}

}  // namespace velmora::fuzz
