// The layer tags: lyc creates an image layer, lydel (and animedel) deletes a node with
// everything below it, lyprop sets properties, lydrag starts a drag. Changes go to the
// back pages; each tag that changes the picture keeps its replay record unless the
// engine itself issued it.
#include <list>
#include <string>

#include "classes/layer/layerparams.h"
#include "engine/cvelmora.h"
#include "engine/tags/plainlayer.h"
#include "engine/tags/tagmessages.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedcopies.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

const char* const kNoPlaceForLayer =
    "%s(%d): [%s id=\"%s\"] グループではないレイヤーの下にはレイヤーを作成できません。";

// "Active(%fMB): a, b, " and the same for the cache, as the memory report of lydel.
std::string SurfaceList(const CSurfaceManager::SurfaceMap& surfaces, float& megabytes) {
  std::string names;
  float bytes = 0.0f;
  for (const auto& [name, surface] : surfaces) {
    names += name + ", ";
    bytes += static_cast<float>(surface->GetSize());
  }
  megabytes = bytes / 1024.0f / 1024.0f;
  return names;
}

}  // namespace

void CVelmora::TagLyc(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  const std::string file = ParamText(block, "file");
  // Only groups hold layers: below a picture or a text the layer would go nowhere.
  if (!stage->root->CanInsert(id)) {
    Log(1, kNoPlaceForLayer, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  WeighedPictures pictures(PixelBudgetInForce());
  std::shared_ptr<ISurface> surface = stage->surfaceManager->Load(file, pictures.Budget());
  if (!surface && !pictures.PastBudget()) {
    // A size or colour out of range makes no picture: the script hears of it.
    PlainLayer plain;
    if (!ReadPlainLayer(block, plain) && !pictures.Refuses(plain.Bytes())) {
      surface = stage->surfaceFactory->Create();
      if (surface && surface->Init(plain.width, plain.height, plain.format, 0)) surface.reset();
      if (surface) {
        surface->Lock();
        surface->Fill(plain.color);
        surface->Unlock();
      }
    }
  }
  if (!surface) {
    LogPictureNotLoaded(block, pictures.PastBudget(), "file", file);
    return;
  }
  std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
  layer->SetSurface(surface);
  if (const std::string* maskName = FindParam(block, "mask")) {
    std::shared_ptr<ISurface> mask = stage->surfaceManager->Load(*maskName, pictures.Budget());
    if (!mask || mask->GetPixelBits() != ISurface::PIXEL_A8) {
      // Neither picture stays in use.
      if (mask) stage->surfaceManager->Release(mask.get());
      stage->surfaceManager->Release(surface.get());
      LogPictureNotLoaded(block, pictures.PastBudget(), "mask", *maskName);
      return;
    }
    // A mask the layer cannot take (of another size, or over an 8-bit picture) is not
    // shown: the layer is made without it, and nobody else would hand it back.
    layer->SetMask(mask);
    if (layer->GetMask() != mask) stage->surfaceManager->Release(mask.get());
  }
  layer->SetAnchorX(layer->GetWidth() / 2);
  layer->SetAnchorY(layer->GetHeight() / 2);
  auto node = std::make_shared<CVelmoraLayer>(stage->surfaceManager, layer);
  // Refused, the node goes and hands its pictures back.
  if (NewNodePastBudget(*this, block, node, id)) return;
  TagLyDel(block, engineIssued);
  stage->root->Insert(id, node);
  if (!engineIssued) saveData->layerRecords[id] = {block};
}

void CVelmora::LogPictureNotLoaded(const CScriptBlock& block, bool pastBudget, const char* key,
                                   const std::string& name) {
  if (pastBudget) {
    LogPicturesPastBudget(block);
  } else {
    Log(1, kFileMissingMessage, caret.file.c_str(), block.line, block.command.c_str(), key, name.c_str());
  }
}

void CVelmora::TagLyDel(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  std::list<std::string> removed;
  stage->RemoveLayer(id, &removed);
  if (!engineIssued) {
    for (const std::string& path : removed) saveData->layerRecords.erase(path);
    // The tree holds nothing below a picture, yet a tag may have recorded a layer
    // there that it could not make: a loaded save would make it once the picture is
    // gone.
    saveData->EraseRecordsBelow(id);
  }
  if (debugMode == 0) return;
  float active = 0.0f, cached = 0.0f;
  const std::string activeNames = SurfaceList(stage->surfaceManager->GetLoaded(), active);
  const std::string cachedNames = SurfaceList(stage->surfaceManager->GetCached(), cached);
  Log(3, "Active(%fMB): %s", active, activeNames.c_str());
  Log(3, "Cache (%fMB): %s", cached, cachedNames.c_str());
}

CVelmora::LayerTarget CVelmora::FindLayerTarget(const std::string& id) const {
  LayerTarget target;
  target.node = stage->root->FindLayer(id);
  if (!target.node && id == "!") target.node = stage->root;
  if (target.node) {
    target.object = target.node;
    return target;
  }
  if (id.empty() || id[0] != '~') return target;
  auto message = stage->messageLayers.find(id.substr(1));
  if (message == stage->messageLayers.end()) return target;
  target.messageLayer = message->first;
  target.object = message->second.layer;
  return target;
}

void CVelmora::TagLyProp(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  const LayerTarget target = FindLayerTarget(id);
  if (!target.object) {
    Log(2, kLayerMissingMessage, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  if (!target.node) {
    if (MessagePropsPastBudget(*this, block, target.messageLayer, target.object)) return;
    ApplyLayerParams(target.object, block.params);
  } else {
    const std::shared_ptr<CVelmoraLayer>& node = target.node;
    if (PropsPastBudget(*this, block, node, id)) return;
    node->ApplyParams(block.params);
    if (const std::string* threshold = FindParam(block, "clickablethreshold"))
      node->SetClickThreshold(Atoi32(*threshold));
    if (const std::string* draggable = FindParam(block, "draggable")) node->SetDraggable(*draggable != "0");
    if (const std::string* alpha = FindParam(block, "alpha")) node->SetFadeAlpha(Atoi32(*alpha));
  }
  if (!engineIssued) saveData->StoreTagBlock(block);
}

void CVelmora::TagLyDrag(CScriptBlock& block, bool) {
  const std::string id = ParamText(block, "id");
  std::shared_ptr<CLayerSet> node = stage->root->Find(id);
  if (!node) {
    Log(2, kLayerMissingMessage, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  node->StartDrag();
}

}  // namespace velmora
