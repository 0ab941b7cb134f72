/*
 * Adds to the layer tree's page handling the return of pictures to the surface manager, both when
 * a node dies and when a flip drops an animation's frames. It also steps a movie before each draw
 * and lets single-page nodes skip the back page. Recursive walks cover event switches, path
 * collection, tween checks, movie pausing and drag suspension. Those walks differ in the pages
 * they visit: event switches go through both child maps, pausing goes through the front children,
 * and the others go through the back children. Tween ids sit in a set that aborting or finishing
 * empties before acting.
 */
#include "classes/layer/cvelmoralayer.h"

#include <utility>
#include <vector>

#include "classes/graphics/screenchanges.h"
#include "classes/layer/canimationlayer.h"
#include "classes/layer/layerparams.h"
#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace {

// The pictures a page's object holds through the surface manager: an image layer's
// picture and mask, or those of every frame of an animation.
void CollectPictures(const std::shared_ptr<IDisplayObject>& object, std::vector<const ISurface*>& out) {
  // An image layer holds its pictures directly and is not searched further; an animation's frames
  // may themselves be layers or animations, which the recursion follows.
  if (auto* layer = dynamic_cast<ILayer*>(object.get())) {
    if (auto surface = layer->GetSurface()) out.push_back(surface.get());
    if (auto mask = layer->GetMask()) out.push_back(mask.get());
    return;
  }
  if (auto* animation = dynamic_cast<CAnimationLayer*>(object.get())) {
    for (const auto& [time, frame] : animation->GetFrames()) CollectPictures(frame, out);
  }
}

}  // namespace

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager)
    : surfaceManager_(std::move(surfaceManager)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager,
                             std::shared_ptr<IDisplayObject> object, bool singlePage)
    : CLayerSet(std::move(object)), surfaceManager_(std::move(surfaceManager)), singlePage_(singlePage) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> layer,
                             std::shared_ptr<CMja> movie)
    : CLayerSet(std::move(layer)), surfaceManager_(std::move(surfaceManager)), movie_(std::move(movie)) {}

CVelmoraLayer::~CVelmoraLayer() {
  AbortTweens();
  ReleasePictures();
}

void CVelmoraLayer::ReleasePictures() {
  // Groups hold no pictures of their own, and a copy made by Clone has this flag cleared because
  // the original gives the shared pictures back.
  if (!surfaceManager_ || !releasesPictures_ || GetKind() == KIND_GROUP) return;
  // Both pages share the pictures they have in common: each is handed back once, as
  // it was loaded once. A frame list that names one file twice loaded it twice.
  std::vector<const ISurface*> front, back;
  CollectPictures(ObjectOf(FrontPage()), front);
  if (IsSplit()) CollectPictures(ObjectOf(BackPage()), back);
  for (const ISurface* surface : front) surfaceManager_->Release(surface);
  // The front list is released as it stands, duplicates included; back pictures already in it are
  // skipped. Front {A, B} with back {B, C} releases A, B, then C.
  std::vector<const ISurface*> released = front;
  for (const ISurface* surface : back) {
    bool shared = false;
    for (const ISurface* seen : released) shared = shared || seen == surface;
    if (shared) continue;
    surfaceManager_->Release(surface);
    released.push_back(surface);
  }
}

void CVelmoraLayer::Flip() {
  // This runs before the base flip, while the old front page and the page replacing it are still
  // both reachable as front and back.
  if (IsSplit()) ReleaseDroppedFrames();
  CLayerSet::Flip();
}

void CVelmoraLayer::ReleaseDroppedFrames() {
  if (!surfaceManager_ || !releasesPictures_) return;
  auto* front = dynamic_cast<CAnimationLayer*>(ObjectOf(FrontPage()).get());
  auto* back = dynamic_cast<CAnimationLayer*>(ObjectOf(BackPage()).get());
  if (!front || !back) return;
  for (const auto& [time, frame] : front->GetFrames()) {
    // A null frame has nothing to give back. Frames are matched by object identity, so a frame
    // object that the back page still holds keeps its pictures.
    bool kept = !frame;
    for (const auto& [backTime, backFrame] : back->GetFrames()) kept = kept || backFrame == frame;
    if (kept) continue;
    std::vector<const ISurface*> pictures;
    CollectPictures(frame, pictures);
    for (const ISurface* picture : pictures) surfaceManager_->Release(picture);
  }
}

std::shared_ptr<IDisplayObject> CVelmoraLayer::Clone(bool copy) const {
  // Without copy, the result is an empty group on the same surface manager.
  auto clone = std::make_shared<CVelmoraLayer>(surfaceManager_);
  if (!copy) return clone;
  clone->CopyFrom(*this);
  clone->fadeAlpha_ = fadeAlpha_;
  clone->movie_ = movie_;
  clone->singlePage_ = singlePage_;
  clone->tweenIds_ = tweenIds_;
  clone->reach_ = reach_;
  clone->reachWaits_ = reachWaits_;
  clone->dragSuspended_[0] = dragSuspended_[0];
  clone->dragSuspended_[1] = dragSuspended_[1];
  clone->releasesPictures_ = false;
  return clone;
}

void CVelmoraLayer::Draw(const CMatrix2D& parent, float alpha) {
  // A movie advances only on draw passes and only while it is neither paused nor stopped.
  if (movie_ && !moviePaused_ && movie_->IsPlaying()) {
    movie_->Update();
    // The next picture went into the one the layer shows.
    MarkScreenChanged();
  }
  CLayerSet::Draw(parent, alpha);
}

std::shared_ptr<IDisplayObject> CVelmoraLayer::GetBack() {
  // A single-page node never splits, so script changes land on the object that is shown.
  if (singlePage_) return ObjectOf(FrontPage());
  return CLayerSet::GetBack();
}

void CVelmoraLayer::SetEventEnabled(int32_t type, bool enabled) {
  switch (GetKind()) {
    case KIND_LAYER:
      CLayerSet::SetEventEnabled(type, enabled);
      break;
    case KIND_GROUP:
      for (const auto& [name, child] : GetFrontChildren()) child->SetEventEnabled(type, enabled);
      // While the node has one child map, both references name the same map, and this check keeps
      // each child from being switched twice.
      if (&GetBackChildren() != &GetFrontChildren())
        for (const auto& [name, child] : GetBackChildren()) child->SetEventEnabled(type, enabled);
      break;
    default:
      break;
  }
}

void CVelmoraLayer::CollectLayers(const std::string& path, NodeMap& out, const std::string& prefix) const {
  // With an empty path, keys are built from prefix and name: a group "a" holding "b" yields "a"
  // and "a.b". With a path, keys start at the path itself and prefix is unused.
  if (path.empty()) {
    for (const auto& [name, child] : GetBackChildren()) {
      out[prefix + name] = child;
      // Only engine groups are descended into; another kind of node is listed but not walked.
      if (auto group = std::dynamic_pointer_cast<CVelmoraLayer>(child);
          group && group->GetKind() == KIND_GROUP)
        group->CollectLayers("", out, prefix + name + ".");
    }
    return;
  }
  std::shared_ptr<CLayerSet> node = Find(path);
  if (!node) return;
  out[path] = node;
  if (auto group = std::dynamic_pointer_cast<CVelmoraLayer>(node); group && group->GetKind() == KIND_GROUP)
    group->CollectLayers("", out, path + ".");
}

void CVelmoraLayer::CollectPaths(const std::string& path, std::unordered_set<std::string>& out) const {
  NodeMap nodes;
  CollectLayers(path, nodes);
  for (const auto& [name, node] : nodes) out.insert(name);
}

void CVelmoraLayer::ApplyParams(const CScriptParams& params) {
  ApplyLayerParams(GetBack(), params);
}

void CVelmoraLayer::AbortTweens() {
  // A completion handler may reach this node again: work on the ids taken out.
  std::set<int32_t> ids;
  ids.swap(tweenIds_);
  for (int32_t id : ids) AbortTween(id);
}

void CVelmoraLayer::FinishTweens() {
  std::set<int32_t> ids;
  // A completion handler that starts new tweens here adds their ids to the emptied set, so they
  // survive this call.
  ids.swap(tweenIds_);
  for (int32_t id : ids) FinishTween(id);
}

const TransformReach* CVelmoraLayer::GetReach() const {
  // A reach widened ahead of its tween's id counts even though no tween of the node is active yet.
  if (reachWaits_) return &reach_;
  // The newest tweens are the likeliest to run still.
  for (auto id = tweenIds_.rbegin(); id != tweenIds_.rend(); ++id)
    if (IsTweenActive(*id)) return &reach_;
  return nullptr;
}

void CVelmoraLayer::WidenReach(const TransformReach& reach) {
  // What tweens that ended reached is no more.
  if (!GetReach()) reach_ = TransformReach();
  reach_.Widen(reach);
  // This stays set until AddTweenId clears it, keeping the reach in force in the meantime.
  reachWaits_ = true;
}

bool CVelmoraLayer::IsTweening() const {
  // A hidden back page reports no tweening, whatever runs in its own tweens or below it.
  if (!PeekBack()->IsVisible()) return false;
  for (int32_t id : tweenIds_)
    if (IsTweenActive(id)) return true;
  if (GetKind() != KIND_GROUP) return false;
  for (const auto& [name, child] : GetBackChildren()) {
    auto* node = dynamic_cast<const CVelmoraLayer*>(child.get());
    if (node && node->IsTweening()) return true;
  }
  return false;
}

void CVelmoraLayer::PauseMovies(bool pause) {
  if (movie_) moviePaused_ = pause;
  if (GetKind() != KIND_GROUP) return;
  for (const auto& [name, child] : GetFrontChildren())
    if (auto* node = dynamic_cast<CVelmoraLayer*>(child.get())) node->PauseMovies(pause);
}

void CVelmoraLayer::SuspendDrag(bool suspend) {
  if (GetKind() == KIND_GROUP) {
    for (const auto& [name, child] : GetBackChildren())
      if (auto* node = dynamic_cast<CVelmoraLayer*>(child.get())) node->SuspendDrag(suspend);
    return;
  }
  if (GetKind() != KIND_LAYER) return;
  // Flags are kept per page slot and set only for layers that were draggable, so resuming makes
  // draggable again only those layers and leaves the others as they were.
  const int32_t pages[2] = {FrontPage(), BackPage()};
  for (int i = 0; i < (IsSplit() ? 2 : 1); ++i) {
    ILayer* layer = LayerOf(pages[i]);
    if (!layer) continue;
    if (suspend && layer->IsDraggable()) {
      dragSuspended_[pages[i]] = true;
      layer->SetDraggable(false);
    } else if (!suspend && dragSuspended_[pages[i]]) {
      dragSuspended_[pages[i]] = false;
      layer->SetDraggable(true);
    }
  }
}

}  // namespace velmora
