// A node of the layer tree: one thing to show and a map of named children, each kept
// on a front page that is shown and a back page that scripts change.
//
// A node shows nothing but its children (a group, whose properties live in a property
// holder), a display object such as a text layer or a frame animation, or an image
// layer. Paths are names joined by dots (chara.face.eye); only groups have reachable
// children. Insert and the back-page accessors change the back page alone; Flip makes
// every back page of the subtree the front page, so a whole new screen appears in one
// step. While the two pages of a node are the same, front and back share one object
// or one map; splitting copies one object (sharing its pictures) or one map of
// pointers, never a subtree, and a map's copy shares its entries (SharedMap), so that
// neither costs more with more children.
//
// A flip reaches only the nodes that changed since the last one: a node that gets a
// page or a child map of its own, or holds such a node below it, is marked pending up
// through its parents (each node once between flips), and Flip walks the pending
// children alone. A script that alternates one new layer and a flip among thousands of
// layers does the work of its changes, not of the layers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/base/sharedmap.h"
#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"

namespace velmora {

class CLayerSet : public ILayer {
 public:
  enum KIND {
    KIND_GROUP = 0,           // shows its children through a property holder
    KIND_DISPLAY_OBJECT = 1,  // shows any display object; no reachable children
    KIND_LAYER = 2,           // shows an image layer; no reachable children
  };

  // The order of children: names of digits only (with an optional leading '-'; the
  // empty name counts) compare by their numeric value, so 2 comes before 10 and 7 is
  // the same name as 007; any other two names compare byte by byte (b10 before b2).
  // A numeric name and another one are placed as if the numeric name were "0", so
  // that the order stays a strict weak order (the plain rule would put 2 < 10 < 1a < 2).
  struct SLessNumberString {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Children = SharedMap<std::string, std::shared_ptr<CLayerSet>, SLessNumberString>;

  // The display object of a group: carries the group's own properties and passes its
  // world matrix and combined opacity on to the owner's children.
  class CPropertyHolder : public CDisplayObject {
   public:
    explicit CPropertyHolder(CLayerSet* owner) : owner_(owner) {}
    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;
    CLayerSet* GetOwner() const { return owner_; }
    void SetOwner(CLayerSet* owner) { owner_ = owner; }

   protected:
    CPropertyHolder(const CPropertyHolder&) = default;
    void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

   private:
    CLayerSet* owner_;  // not owned: the node owns its holder
  };

  // A group.
  CLayerSet();
  // A node showing a display object (kind 1).
  explicit CLayerSet(std::shared_ptr<IDisplayObject> object);
  // A node showing an image layer (kind 2).
  explicit CLayerSet(std::shared_ptr<ILayer> layer);
  ~CLayerSet() override;
  CLayerSet(const CLayerSet&) = delete;
  CLayerSet& operator=(const CLayerSet&) = delete;

  int32_t GetKind() const { return kind_; }
  // The node at the dotted path, looked up in the back child maps; empty when a name
  // is missing or the path passes through a node that is no group.
  std::shared_ptr<CLayerSet> Find(const std::string& path) const;
  // Puts `node` at the path (creating missing groups), replacing what was there; an
  // empty node removes the entry. Changes back pages only; below a non-group nothing
  // happens.
  void Insert(const std::string& path, const std::shared_ptr<CLayerSet>& node);
  // Whether Insert can put a node at the path: no node on the way is anything but a
  // group.
  bool CanInsert(const std::string& path) const;
  const Children& GetFrontChildren() const { return children_[frontChildren_]; }
  const Children& GetBackChildren() const { return children_[backChildren_]; }
  const Children& GetChildren() const { return GetFrontChildren(); }
  // The front page's display object, or the back page's while the back page is being
  // updated or drawn.
  std::shared_ptr<IDisplayObject> GetDisplayObject() const;
  // The back page's display object, without splitting the pages.
  std::shared_ptr<IDisplayObject> PeekBack() const { return displayObject_[backPage_]; }
  // The back page's display object, split from the front page first if needed.
  virtual std::shared_ptr<IDisplayObject> GetBack();
  // Every back page of the subtree becomes its front page.
  virtual void Flip();
  // The children passes of the group's property holder.
  virtual void UpdateChildren(const CMatrix2D& world, float alpha);
  virtual void DrawChildren(const CMatrix2D& world, float alpha);
  // Update or draw the back pages of the subtree instead of the front pages.
  virtual void UpdateBack(const CMatrix2D& parent, float alpha);
  virtual void DrawBack(const CMatrix2D& parent, float alpha);
  // Appends the outlines of all front children.
  virtual void GetChildrenPolygons(const CMatrix2D& world, PolygonList& list);

  // The front page answers and both pages take changes.
  int32_t GetX() const override { return Front().GetX(); }
  int32_t GetY() const override { return Front().GetY(); }
  int32_t GetRight() const override { return Front().GetRight(); }
  int32_t GetBottom() const override { return Front().GetBottom(); }
  int32_t GetWidth() const override { return Front().GetWidth(); }
  int32_t GetHeight() const override { return Front().GetHeight(); }
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  void Update(const CMatrix2D& parent, float alpha) override;
  void Draw(const CMatrix2D& parent, float alpha) override;
  int32_t GetAlpha() const override { return Front().GetAlpha(); }
  int32_t GetAnchorX() const override { return Front().GetAnchorX(); }
  int32_t GetAnchorY() const override { return Front().GetAnchorY(); }
  int32_t GetXScale() const override { return Front().GetXScale(); }
  int32_t GetYScale() const override { return Front().GetYScale(); }
  int32_t GetRotate() const override { return Front().GetRotate(); }
  bool GetReverseX() const override { return Front().GetReverseX(); }
  bool GetReverseY() const override { return Front().GetReverseY(); }
  const CRect& GetClip() const override { return Front().GetClip(); }
  int32_t GetBlendMode() const override { return Front().GetBlendMode(); }
  bool IsVisible() const override { return Front().IsVisible(); }
  int32_t GetDirty() const override { return Front().GetDirty(); }
  void SetX(int32_t x) override;
  void SetY(int32_t y) override;
  void SetAlpha(int32_t alpha) override;
  void SetAnchorX(int32_t x) override;
  void SetAnchorY(int32_t y) override;
  void SetXScale(int32_t scale) override;
  void SetYScale(int32_t scale) override;
  void SetRotate(int32_t degrees) override;
  void SetReverseX(bool reverse) override;
  void SetReverseY(bool reverse) override;
  void SetClip(const CRect& clip) override;
  void SetBlendMode(int32_t mode) override;
  void SetVisible(bool visible) override;
  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;

  // Image-layer nodes answer through the front page's layer and pass changes to both
  // pages; other nodes answer nothing and ignore changes.
  std::shared_ptr<ISurface> GetSurface() const override;
  std::shared_ptr<ISurface> GetMask() const override;
  int32_t GetColorKey() const override;
  int32_t GetClickThreshold() const override;
  bool IsDraggable() const override;
  Handler GetEventHandler(int32_t type) const override;
  bool IsEventEnabled(int32_t type) const override;
  void SetSurface(std::shared_ptr<ISurface> surface) override;
  void SetMask(std::shared_ptr<ISurface> mask) override;
  void SetColorKey(int32_t key) override;
  void SetClickThreshold(int32_t threshold) override;
  void SetDraggable(bool draggable) override;
  void SetEventHandler(int32_t type, Handler handler) override;
  void SetEventEnabled(int32_t type, bool enabled) override;
  void StartDrag() override;
  // Removes, on both pages of this node and of every node below it on either page, the
  // event handlers for which `drop` is true.
  void DropEventHandlersIf(const std::function<bool(const Handler&)>& drop);

 protected:
  // The page's image layer (kind 2 only), else null.
  ILayer* LayerOf(int32_t page) const { return layer_[page].get(); }
  const std::shared_ptr<IDisplayObject>& ObjectOf(int32_t page) const { return displayObject_[page]; }
  int32_t FrontPage() const { return frontPage_; }
  int32_t BackPage() const { return backPage_; }
  bool IsSplit() const { return frontPage_ != backPage_; }
  // Copies every field of `from` into this node (a clone with copy).
  void CopyFrom(const CLayerSet& from);

 private:
  const IDisplayObject& Front() const { return *displayObject_[frontPage_]; }
  // Calls `apply` on the front page's object, then on the back page's when it is
  // another one.
  template <typename Apply>
  void ForEachPage(Apply apply) {
    apply(*displayObject_[frontPage_]);
    if (IsSplit()) apply(*displayObject_[backPage_]);
  }
  template <typename Apply>
  void ForEachLayer(Apply apply) {
    if (kind_ != KIND_LAYER) return;
    apply(*layer_[frontPage_]);
    if (IsSplit()) apply(*layer_[backPage_]);
  }
  Children& BackChildrenForChange();
  // Stores `child` under `name` in the back child map and links it to this node.
  void PutBackChild(const std::string& name, const std::shared_ptr<CLayerSet>& child);
  // This node, and every node above it, has something to flip.
  void MarkPending();

  // What a child knows of a parent it was put under: the parent while it lives, and the
  // name it stands under there.
  struct Anchor {
    CLayerSet* node;
  };
  struct ParentLink {
    std::shared_ptr<Anchor> parent;
    std::string name;
  };
  void AddParent(const std::shared_ptr<Anchor>& parent, const std::string& name);

  int32_t kind_;
  std::shared_ptr<IDisplayObject> displayObject_[2];
  std::shared_ptr<ILayer> layer_[2];
  Children children_[2];
  int32_t frontPage_ = 0;
  int32_t backPage_ = 0;
  int32_t frontChildren_ = 0;
  int32_t backChildren_ = 0;
  bool drawingBack_ = false;
  // The children being updated, kept from frame to frame (UpdateChildren).
  std::vector<std::shared_ptr<CLayerSet>> childSnapshot_;
  bool walkingChildren_ = false;
  // The pages of this node or of a node below it differ since the last flip.
  bool pending_ = false;
  // The names of the back children that are pending; stale names (a child taken away
  // since) cost a look-up at the flip and nothing else.
  std::set<std::string, SLessNumberString> pendingChildren_;
  std::shared_ptr<Anchor> anchor_ = std::make_shared<Anchor>(Anchor{this});
  // The parents this node was put under, with its names there; links to parents that
  // went are dropped when the next one is added.
  std::vector<ParentLink> parents_;
};

}  // namespace velmora
