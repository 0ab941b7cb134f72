// The event handler tags: seton... binds a block to an event of a layer, a key, a
// play mode, the hidden window, the backlog, the screen direction or the end of a
// sound; delon... removes it. lyevent binds, resets, disables and enables the events
// of a layer with replay records kept short. The block runs as an event block
// (JumpTo) when the event happens.
#include <map>
#include <string>

#include "classes/base/clong32.h"
#include "classes/layer/ilayer.h"
#include "engine/cvelmora.h"
#include "engine/tags/boundeventblock.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

const std::map<std::string, ILayer::EVENT_TYPE>& LayerEvents() {
  static const std::map<std::string, ILayer::EVENT_TYPE> events = {
      {"click", ILayer::EVENT_CLICK},     {"rollover", ILayer::EVENT_ROLLOVER},
      {"rollout", ILayer::EVENT_ROLLOUT}, {"dragin", ILayer::EVENT_DRAGIN},
      {"drag", ILayer::EVENT_DRAG},       {"dragout", ILayer::EVENT_DRAGOUT},
  };
  return events;
}

const std::map<std::string, CVelmora::EVENT_BLOCK>& EngineEvents() {
  static const std::map<std::string, CVelmora::EVENT_BLOCK> events = {
      {"automodein", CVelmora::EVENT_AUTOMODE_IN},
      {"automodeout", CVelmora::EVENT_AUTOMODE_OUT},
      {"commandskipin", CVelmora::EVENT_COMMANDSKIP_IN},
      {"commandskipout", CVelmora::EVENT_COMMANDSKIP_OUT},
      {"controlskipin", CVelmora::EVENT_CONTROLSKIP_IN},
      {"controlskipout", CVelmora::EVENT_CONTROLSKIP_OUT},
      {"hidein", CVelmora::EVENT_HIDE_IN},
      {"hideout", CVelmora::EVENT_HIDE_OUT},
      {"backlogin", CVelmora::EVENT_BACKLOG_IN},
      {"backlogout", CVelmora::EVENT_BACKLOG_OUT},
      {"dirchg", CVelmora::EVENT_DIRCHG},
  };
  return events;
}

// The event named by the command after its prefix ("seton" or "delon").
std::string EventName(const std::string& command, size_t prefixLength) {
  return command.size() > prefixLength ? command.substr(prefixLength) : std::string();
}

// The image layer of the node at the path "id" below the root, if there is one.
std::shared_ptr<ILayer> FindEventLayer(const CVelmora& engine, const CScriptBlock& block) {
  // The node passes handlers and switches on to both of its pages.
  std::shared_ptr<CLayerSet> node = engine.stage->root->Find(ParamText(block, "id"));
  if (!node || node->GetKind() != CLayerSet::KIND_LAYER) return nullptr;
  return node;
}

// Clicks and roll-overs reach the layers below only when the block asks for it; the
// other events always do.
bool Penetrates(const CScriptBlock& block, ILayer::EVENT_TYPE type) {
  return (type != ILayer::EVENT_CLICK && type != ILayer::EVENT_ROLLOVER) || ParamOn(block, "penetration");
}

// The callback of a layer or sound event: a copy of the block goes with it.
std::function<void()> BindEventBlock(CVelmora& engine, int32_t type, bool penetration,
                                     const CScriptBlock& block) {
  return BoundEventBlock::LayerEvent(engine, type, penetration, block);
}

}  // namespace

void CVelmora::TagSetOn(CScriptBlock& block, bool engineIssued) {
  // A label alone belongs to the script that registered it, wherever the event comes.
  if (!block.params.count("file") && block.params.count("label")) block.params["file"] = caret.file;
  const std::string event = EventName(block.command, 5);

  auto layerEvent = LayerEvents().find(event);
  if (layerEvent != LayerEvents().end()) {
    std::shared_ptr<ILayer> layer = FindEventLayer(*this, block);
    if (!layer) return;
    const ILayer::EVENT_TYPE type = layerEvent->second;
    layer->SetEventHandler(type, BindEventBlock(*this, type, Penetrates(block, type), block));
    // Loading a save registers the handler again by replaying the block.
    if (!engineIssued) saveData->layerRecords[ParamText(block, "id")].push_back(block);
    return;
  }
  if (event == "push") {
    pushHandlers[Atoi32(ParamText(block, "key"))] = block;
    return;
  }
  if (event == "soundfinish") {
    // The handler belongs to the sound that plays now; a later sound has none.
    if (const std::string* id = FindParam(block, "id")) {
      auto handle = seHandles.find(*id);
      if (handle != seHandles.end())
        se->SetFinishHandler(handle->second, BindEventBlock(*this, 0, true, block));
    } else {
      bgm->SetFinishHandler(bgmHandle, BindEventBlock(*this, 0, true, block));
    }
    return;
  }
  auto engineEvent = EngineEvents().find(event);
  if (engineEvent != EngineEvents().end()) eventBlocks[engineEvent->second] = block;
}

void CVelmora::TagDelOn(CScriptBlock& block, bool engineIssued) {
  const std::string event = EventName(block.command, 5);

  auto layerEvent = LayerEvents().find(event);
  if (layerEvent != LayerEvents().end()) {
    std::shared_ptr<ILayer> layer = FindEventLayer(*this, block);
    if (!layer) return;
    layer->SetEventHandler(layerEvent->second, ILayer::Handler());
    // A replayed save removes it again in the same order.
    if (!engineIssued) saveData->layerRecords[ParamText(block, "id")].push_back(block);
    return;
  }
  if (event == "push") {
    pushHandlers.erase(Atoi32(ParamText(block, "key")));
    return;
  }
  if (event == "soundfinish") {
    if (const std::string* id = FindParam(block, "id")) {
      auto handle = seHandles.find(*id);
      if (handle != seHandles.end()) se->ClearFinishHandler(handle->second);
    } else {
      bgm->ClearFinishHandler(bgmHandle);
    }
    return;
  }
  auto engineEvent = EngineEvents().find(event);
  if (engineEvent != EngineEvents().end()) eventBlocks[engineEvent->second] = CScriptBlock();
}

void CVelmora::TagLyEvent(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  std::shared_ptr<CLayerSet> node = stage->root->Find(id);
  if (!node) return;
  const std::string type = ParamText(block, "type");
  auto event = LayerEvents().find(type);
  if (event == LayerEvents().end()) return;
  const ILayer::EVENT_TYPE kind = event->second;
  const bool isLayer = node->GetKind() == CLayerSet::KIND_LAYER;
  const std::string mode = ParamText(block, "mode");
  // A group ignores handlers; only its records change.
  if (mode == "init") {
    node->SetEventHandler(kind, BindEventBlock(*this, kind, Penetrates(block, kind), block));
    if (isLayer) node->SetEventEnabled(kind, true);
    if (engineIssued) return;
    // Only the latest binding of a type is replayed.
    saveData->EraseTagBlock(id, "lyevent", {{"type", type}}, true);
    saveData->layerRecords[id].push_back(block);
  } else if (mode == "reset") {
    node->SetEventHandler(kind, ILayer::Handler());
    if (isLayer) node->SetEventEnabled(kind, true);
    if (!engineIssued) saveData->EraseTagBlock(id, "lyevent", {{"type", type}}, true);
  } else if (mode == "enable") {
    node->SetEventEnabled(kind, true);
    if (!engineIssued) saveData->EraseTagBlock(id, "lyevent", {{"mode", "disable"}, {"type", type}}, true);
  } else if (mode == "disable") {
    node->SetEventEnabled(kind, false);
    if (!engineIssued) saveData->StoreTagBlock(block, {"mode", "type"}, true);
  }
}

void CVelmora::OnLayerEvent(int32_t type, bool penetration, const CScriptBlock& block) {
  // A spent load's block takes neither the frame's click nor a place after the wait.
  if (IsOfSpentLoad(block)) return;
  if (!penetration) {
    // Without penetration only the first click and the first rollover handler reached
    // in a frame run.
    if (type == ILayer::EVENT_CLICK) {
      if (clickEventDone) return;
      clickEventDone = true;
    } else if (type == ILayer::EVENT_ROLLOVER) {
      if (rolloverEventDone) return;
      rolloverEventDone = true;
    }
  }
  switch (GetStatus()) {
    case RUNNING:
    case CLICK_WAIT:
    case STOP:
    case WAIT:
      JumpTo(block);
      break;
    default:
      // Run, last first, when the wait ends.
      deferredEventBlocks.push_back(block);
      break;
  }
}

}  // namespace velmora
