#include "engine/tags/weighedcopies.h"

#include <algorithm>
#include <vector>

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/keptcopies.h"
#include "classes/layer/layerparams.h"
#include "classes/text/ctextlayer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/framearea.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// The screen as the stage draws the tree on it, and the next screen's picture.
CKeptCopies KeptCopiesOn(const CStage& stage) {
  CopyTarget screen;
  screen.matrix = stage.screenMatrix;
  if (std::shared_ptr<IGraphicRenderer> renderer = stage.GetRenderer()) {
    ISurface* target = renderer->GetRenderTarget();
    screen.width = target ? target->GetWidth() : renderer->GetWidth();
    screen.height = target ? target->GetHeight() : renderer->GetHeight();
  }
  CopyTarget next;
  next.width = stage.gameWidth;
  next.height = stage.gameHeight;
  return CKeptCopies(screen, next);
}

// The tree's path of a node that FindLayerTarget found at `id`: "!" is the root.
std::string PathOf(const CVelmora& engine, const CVelmoraLayer& node, const std::string& id) {
  return &node == engine.stage->root.get() ? std::string() : id;
}

// Weighs the copies against the budget of pixels and `areas` (the copies' own unless
// given) against the bound of area in force.
bool CopiesRefused(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget,
                   const CKeptCopies& copies, const std::vector<DrawnArea>* areas = nullptr) {
  if (!areas) areas = &copies.Areas();
  CFrameArea* area = engine.FrameAreaInForce();
  if (area && area->Refuses(*areas)) {
    engine.LogFrameAreaPassed(block);
    return true;
  }
  if (budget.TakeKept(copies.Copies())) {
    engine.LogPicturesPastBudget(block);
    return true;
  }
  if (area) area->Take(*areas);
  return false;
}

// The keys of ApplyLayerParams that change what the copy looks like.
bool SetsTransform(const CScriptBlock& block) {
  for (const char* key : {"xscale", "yscale", "rotate", "reversex", "reversey", "clip"})
    if (FindParam(block, key)) return true;
  return false;
}

// `object`'s scales, rotation, mirroring and clip once lyprop's parameters are applied.
std::shared_ptr<IDisplayObject> SupposedTransform(const IDisplayObject& object, const CScriptBlock& block) {
  auto transform = std::make_shared<CDisplayObject>();
  transform->SetXScale(object.GetXScale());
  transform->SetYScale(object.GetYScale());
  transform->SetRotate(object.GetRotate());
  transform->SetReverseX(object.GetReverseX());
  transform->SetReverseY(object.GetReverseY());
  transform->SetClip(object.GetClip());
  ApplyLayerParams(transform, block.params);
  return transform;
}

// The node that shows the message layer `name` in the tree; null when the stage draws it
// over the tree.
std::shared_ptr<CVelmoraLayer> MessageNode(const CVelmora& engine, const std::string& name,
                                           const IDisplayObject& layer) {
  auto entry = engine.stage->messageLayers.find(name);
  if (entry == engine.stage->messageLayers.end() || !entry->second.inTree) return nullptr;
  std::shared_ptr<CVelmoraLayer> node = engine.stage->root->FindLayer(name);
  return node && node->PeekBack().get() == &layer ? node : nullptr;
}

}  // namespace

bool PropsPastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const std::string& id) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  if (!budget) return false;
  // A layer's back page of its own is a new object, whose copy is a new one.
  const bool splits = node->GetKind() == CLayerSet::KIND_LAYER && !node->HasSplitPages();
  if (!splits && !SetsTransform(block)) return false;
  const std::shared_ptr<IDisplayObject> back = node->GetBack();
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.SupposeTransform(back.get(), SupposedTransform(*back, block));
  const std::string path = PathOf(engine, *node, id);
  // A node of one page (a message layer's) shows its change on the front page at once.
  if (node->IsSinglePage()) copies.AddSubtree(*engine.stage->root, path, node, true);
  copies.AddSubtree(*engine.stage->root, path, node, false);
  return CopiesRefused(engine, block, *budget, copies);
}

bool MessagePropsPastBudget(CVelmora& engine, const CScriptBlock& block, const std::string& name,
                            const std::shared_ptr<IDisplayObject>& layer) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  const auto* text = dynamic_cast<const CTextLayer*>(layer.get());
  if (!budget || !text || !SetsTransform(block)) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.SupposeTransform(layer.get(), SupposedTransform(*layer, block));
  if (std::shared_ptr<CVelmoraLayer> node = MessageNode(engine, name, *layer)) {
    copies.AddSubtree(*engine.stage->root, name, node, true);
    copies.AddSubtree(*engine.stage->root, name, node, false);
  } else {
    copies.AddDrawnAlone(*text, nullptr);
  }
  return CopiesRefused(engine, block, *budget, copies);
}

bool MessageTweenPastBudget(CVelmora& engine, const CScriptBlock& block, const std::string& name,
                            const std::shared_ptr<IDisplayObject>& layer, const TransformReach& reach) {
  std::shared_ptr<CVelmoraLayer> node = MessageNode(engine, name, *layer);
  if (node) {
    if (TweenPastBudget(engine, block, node, name, reach)) return true;
    // The tween is kept with the stage, not the node: the reach lasts as long as the node.
    node->WidenReach(reach);
    return false;
  }
  CReplayBudget* budget = engine.PixelBudgetInForce();
  const auto* text = dynamic_cast<const CTextLayer*>(layer.get());
  if (!budget || !text) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.AddDrawnAlone(*text, &reach);
  return CopiesRefused(engine, block, *budget, copies);
}

CTextLayer::CopiesCheck TextCopiesCheck(CVelmora& engine, CReplayBudget* budget, const std::string& name) {
  if (!budget) return {};
  return [&engine, budget, name](const CTextBlock& block) {
    auto entry = engine.stage->messageLayers.find(name);
    if (entry == engine.stage->messageLayers.end()) return false;
    const CTextLayer& layer = *entry->second.layer;
    CKeptCopies copies = KeptCopiesOn(*engine.stage);
    copies.AddNewBlock(*engine.stage->root, MessageNode(engine, name, layer) ? &name : nullptr, layer, block);
    // Told by the pictures' budget of the tag that prints.
    return budget->TakeKept(copies.Copies());
  };
}

bool TweenPastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const std::string& id, const TransformReach& reach) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  if (!budget) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.SupposeReach(node.get(), reach);
  const std::string path = PathOf(engine, *node, id);
  copies.AddSubtree(*engine.stage->root, path, node, true);
  copies.AddSubtree(*engine.stage->root, path, node, false);
  return CopiesRefused(engine, block, *budget, copies);
}

bool NewNodePastBudget(CVelmora& engine, const CScriptBlock& block,
                       const std::shared_ptr<CVelmoraLayer>& node, const std::string& id) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  if (!budget) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.AddNewNode(*engine.stage->root, id, node);
  return CopiesRefused(engine, block, *budget, copies);
}

bool FramePastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const IDisplayObject& animation, const std::shared_ptr<ILayer>& frame,
                     const std::string& id) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  if (!budget) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.AddFrame(*engine.stage->root, id, node, animation, frame);
  // An animation that the load has not charged yet (one the game made) draws its other
  // frames too; their copies are not this block's.
  const CFrameArea* area = engine.FrameAreaInForce();
  if (!area || area->Charges(node)) return CopiesRefused(engine, block, *budget, copies);
  CKeptCopies shown = KeptCopiesOn(*engine.stage);
  shown.AddSubtree(*engine.stage->root, id, node, false);
  std::vector<DrawnArea> areas = copies.Areas();
  for (const DrawnArea& other : shown.Areas())
    for (DrawnArea& one : areas)
      if (!one.holder.owner_before(other.holder) && !other.holder.owner_before(one.holder)) {
        one.blended = std::max(one.blended, other.blended);
        one.prepared = std::max(one.prepared, other.prepared);
      }
  return CopiesRefused(engine, block, *budget, copies, &areas);
}

}  // namespace velmora
