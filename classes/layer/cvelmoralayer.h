// The engine's node of the layer tree: a CLayerSet that also knows the tweens that
// animate it, an optional movie, the opacity it fades back to, and the surface
// manager that gets its pictures back when the node dies.
//
// The layer tags use its recursive operations: collecting the paths below a node,
// applying the script's layer parameters to the back page, finishing or aborting the
// node's tweens, and suspending the drags of a subtree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "classes/graphics/cmja.h"
#include "classes/graphics/csurfacemanager.h"
#include "classes/layer/clayerset.h"
#include "classes/layer/transformreach.h"
#include "classes/script/cscriptparams.h"

namespace velmora {

class CVelmoraLayer : public CLayerSet {
 public:
  using NodeMap = std::map<std::string, std::shared_ptr<CLayerSet>>;

  // A group (the root, intermediate groups, the glyph carrier).
  explicit CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager);
  // A node showing a display object; message text layers pass singlePage, so that
  // their changes show at once.
  CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<IDisplayObject> object,
                bool singlePage = false);
  // A node showing an image layer, optionally stepping a movie into its picture.
  CVelmoraLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> layer,
                std::shared_ptr<CMja> movie = nullptr);
  ~CVelmoraLayer() override;

  // With copy the clone shares this node's objects and pictures; only this node hands
  // the pictures back.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  void Draw(const CMatrix2D& parent, float alpha) override;
  std::shared_ptr<IDisplayObject> GetBack() override;
  // An animation's frames that the new front page no longer holds hand their pictures
  // back with the old page.
  void Flip() override;
  // A group passes the switch on to its children on both pages.
  void SetEventEnabled(int32_t type, bool enabled) override;

  // The engine's node at the dotted path (Find), or empty.
  std::shared_ptr<CVelmoraLayer> FindLayer(const std::string& path) const {
    return std::dynamic_pointer_cast<CVelmoraLayer>(Find(path));
  }
  // Every node at or below `path` (empty: below this node) by its full dotted path
  // from this node, `prefix` put before each key.
  void CollectLayers(const std::string& path, NodeMap& out, const std::string& prefix) const;
  void CollectLayers(const std::string& path, NodeMap& out) const { CollectLayers(path, out, ""); }
  // The paths of the node at `path` and of every node below it.
  void CollectPaths(const std::string& path, std::unordered_set<std::string>& out) const;
  // The script's layer parameters, applied to the back page.
  void ApplyParams(const CScriptParams& params);

  void AddTweenId(int32_t id) {
    tweenIds_.insert(id);
    reachWaits_ = false;
  }
  const std::set<int32_t>& GetTweenIds() const { return tweenIds_; }
  void AbortTweens();
  // The tweens jump to their ends and run their completion handlers.
  void FinishTweens();
  // A visible node with a running tween of its own or below it.
  bool IsTweening() const;
  bool IsMoviePlaying() const { return movie_ && movie_->IsPlaying(); }
  // A movie steps its frames into the node's picture.
  bool HasMovie() const { return movie_ != nullptr; }
  // Pauses (true) or resumes the movies of this node and of every node below it.
  void PauseMovies(bool pause);
  // Takes away (true) or gives back the draggability of the image layers of the
  // subtree.
  void SuspendDrag(bool suspend);

  // What the node's tweens may take its scales and rotation to, beside their values
  // now; null once none of them runs.
  const TransformReach* GetReach() const;
  // Widens that by what a tween of the node reaches; it counts from now on, also while
  // the tween waits in a queue that has not begun (tweenset).
  void WidenReach(const TransformReach& reach);

  // The front page's object, whatever page a pass draws.
  std::shared_ptr<IDisplayObject> PeekFront() const { return ObjectOf(FrontPage()); }
  // The index of the front or back page: the slot of the page's object.
  int32_t PageSlot(bool front) const { return front ? FrontPage() : BackPage(); }
  // The two pages hold objects of their own.
  bool HasSplitPages() const { return IsSplit(); }

  // The opacity a fade-in returns to: the alpha the script gave the layer.
  int32_t GetFadeAlpha() const { return fadeAlpha_; }
  void SetFadeAlpha(int32_t alpha) { fadeAlpha_ = alpha; }
  bool IsSinglePage() const { return singlePage_; }
  const std::shared_ptr<CSurfaceManager>& GetSurfaceManager() const { return surfaceManager_; }

 private:
  void ReleasePictures();
  void ReleaseDroppedFrames();

  int32_t fadeAlpha_ = 255;
  std::shared_ptr<CSurfaceManager> surfaceManager_;
  std::shared_ptr<CMja> movie_;
  bool singlePage_ = false;
  std::set<int32_t> tweenIds_;
  TransformReach reach_;
  // A tween widened the reach before its id came (a queue that has not begun).
  bool reachWaits_ = false;
  bool dragSuspended_[2] = {false, false};
  bool moviePaused_ = false;
  // False for a copy that shares the original's pictures.
  bool releasesPictures_ = true;
};

}  // namespace velmora
