// The frame-animation tag: anime "init" puts a new animation with its first frame at
// a path of the tree, "add" puts a frame at a time of its time line, "end" marks the
// time at which it starts over. Frames are image layers made like lyc's, placed by
// the tag's layer parameters; animedel (lydel) deletes the node.
//
// Every picture a frame loads is handed back to the surface manager exactly once: by
// the node when the frame goes with it, or here when the frame is not used or is
// replaced by another one at its time.
#include <memory>
#include <string>

#include "classes/layer/canimationlayer.h"
#include "classes/layer/layerparams.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedcopies.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

const char* const kAnimationMissing = "%s(%d): [%s id=\"%s\"] 指定されたアニメーションが見つかりません。";

// The node's animation on the back page, or empty when the node shows none.
std::shared_ptr<CAnimationLayer> BackAnimation(CVelmoraLayer* node) {
  if (!node || !std::dynamic_pointer_cast<CAnimationLayer>(node->PeekBack())) return nullptr;
  return std::dynamic_pointer_cast<CAnimationLayer>(node->GetBack());
}

// True when the node's front page is another animation than `back` that shows `frame`.
bool FrontPageShows(CVelmoraLayer& node, const CAnimationLayer& back,
                    const std::shared_ptr<IDisplayObject>& frame) {
  auto* front = dynamic_cast<CAnimationLayer*>(node.GetDisplayObject().get());
  if (!front || front == &back) return false;
  for (const auto& [time, shown] : front->GetFrames())
    if (shown == frame) return true;
  return false;
}

}  // namespace

std::shared_ptr<ILayer> CVelmora::MakeAnimationFrame(const CScriptBlock& block) {
  const std::string file = ParamText(block, "file");
  WeighedPictures pictures(PixelBudgetInForce());
  std::shared_ptr<ISurface> surface = stage->surfaceManager->Load(file, pictures.Budget());
  if (!surface) {
    LogPictureNotLoaded(block, pictures.PastBudget(), "file", file);
    return nullptr;
  }
  std::shared_ptr<ISurface> mask;
  if (const std::string* maskName = FindParam(block, "mask")) {
    mask = stage->surfaceManager->Load(*maskName, pictures.Budget());
    if (!mask) {
      stage->surfaceManager->Release(surface.get());
      LogPictureNotLoaded(block, pictures.PastBudget(), "mask", *maskName);
      return nullptr;
    }
  }
  std::shared_ptr<ILayer> frame = stage->layerFactory->Create();
  frame->SetSurface(surface);
  frame->SetMask(mask);
  if (mask && frame->GetMask() != mask) {
    // A mask the layer cannot take is not shown, so nobody would hand it back.
    stage->surfaceManager->Release(mask.get());
  }
  frame->SetAnchorX(frame->GetWidth() / 2);
  frame->SetAnchorY(frame->GetHeight() / 2);
  ApplyLayerParams(frame, block.params);
  return frame;
}

void CVelmora::ReleaseFramePictures(const std::shared_ptr<IDisplayObject>& frame) {
  auto* layer = dynamic_cast<ILayer*>(frame.get());
  if (!layer) return;
  if (std::shared_ptr<ISurface> surface = layer->GetSurface()) stage->surfaceManager->Release(surface.get());
  if (std::shared_ptr<ISurface> mask = layer->GetMask()) stage->surfaceManager->Release(mask.get());
}

void CVelmora::TagAnime(CScriptBlock& block, bool engineIssued) {
  const std::string mode = ParamText(block, "mode");
  const std::string id = ParamText(block, "id");
  std::shared_ptr<ILayer> frame;
  if (mode != "end") {
    frame = MakeAnimationFrame(block);
    if (!frame) return;
  }
  if (mode == "init") {
    auto animation = std::make_shared<CAnimationLayer>();
    auto made =
        std::make_shared<CVelmoraLayer>(stage->surfaceManager, std::shared_ptr<IDisplayObject>(animation));
    if (FramePastBudget(*this, block, made, *animation, frame, id)) {
      ReleaseFramePictures(frame);
      return;
    }
    animation->Start(frame);
    TagLyDel(block, engineIssued);
    stage->root->Insert(id, made);
    if (!engineIssued) saveData->layerRecords[id] = {block};
    return;
  }
  std::shared_ptr<CVelmoraLayer> node = stage->root->FindLayer(id);
  std::shared_ptr<CAnimationLayer> animation = BackAnimation(node.get());
  if (!animation) {
    ReleaseFramePictures(frame);
    Log(1, kAnimationMissing, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  if (mode != "add" && mode != "end") {
    // Any other mode makes the frame and uses it nowhere; the block is kept with the
    // animation's, as the others are.
    ReleaseFramePictures(frame);
    if (!engineIssued) saveData->layerRecords[id].push_back(block);
    return;
  }
  // The frame keeps its copy for as long as the animation holds it, shown or not.
  if (frame && FramePastBudget(*this, block, node, *animation, frame, id)) {
    ReleaseFramePictures(frame);
    return;
  }
  const int32_t time = Atoi32(ParamText(block, "time"));
  auto replaced = animation->GetFrames().find(time);
  // A frame that the front page still shows goes back with that page.
  if (replaced != animation->GetFrames().end() && !FrontPageShows(*node, *animation, replaced->second))
    ReleaseFramePictures(replaced->second);
  animation->AddFrame(frame, time);
  if (!engineIssued) saveData->layerRecords[id].push_back(block);
}

}  // namespace velmora
