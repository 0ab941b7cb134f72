#include "engine/tags/weighedcopies.h"

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/keptcopies.h"
#include "classes/layer/layerparams.h"
#include "engine/cvelmora.h"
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

bool CopiesRefused(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget,
                   const CKeptCopies& copies) {
  if (!budget.TakeKept(copies.Copies())) return false;
  engine.LogPicturesPastBudget(block);
  return true;
}

// The keys of ApplyLayerParams that change what the copy looks like.
bool SetsTransform(const CScriptBlock& block) {
  for (const char* key : {"xscale", "yscale", "rotate", "reversex", "reversey", "clip"})
    if (FindParam(block, key)) return true;
  return false;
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
  auto transform = std::make_shared<CDisplayObject>();
  transform->SetXScale(back->GetXScale());
  transform->SetYScale(back->GetYScale());
  transform->SetRotate(back->GetRotate());
  transform->SetReverseX(back->GetReverseX());
  transform->SetReverseY(back->GetReverseY());
  transform->SetClip(back->GetClip());
  ApplyLayerParams(transform, block.params);
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.SupposeTransform(back.get(), transform);
  copies.AddSubtree(*engine.stage->root, PathOf(engine, *node, id), node, false);
  return CopiesRefused(engine, block, *budget, copies);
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

bool FramePastBudget(CVelmora& engine, const CScriptBlock& block, const CVelmoraLayer* node,
                     const IDisplayObject& animation, const std::shared_ptr<ILayer>& frame,
                     const std::string& id) {
  CReplayBudget* budget = engine.PixelBudgetInForce();
  if (!budget) return false;
  CKeptCopies copies = KeptCopiesOn(*engine.stage);
  copies.AddFrame(*engine.stage->root, id, node, animation, frame);
  return CopiesRefused(engine, block, *budget, copies);
}

}  // namespace velmora
