/*
 * Keeps a tree of named nodes, each a group, a plain display object or a layer, whose child maps
 * and display objects come in two pages so that changes go to a back page while the front page is
 * updated and drawn. A change marks the node pending, and MarkPending carries that mark up every
 * parent link, recording the child's name at each level. Flip then walks only the recorded names
 * and makes each back page the front. Children stay ordered by SLessNumberString, which sorts
 * numeric names by value. Parents are reached through a shared anchor, which a node's destructor
 * clears.
 */
#include "classes/layer/clayerset.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// A name of digits only, with an optional leading '-' (the empty name and "-" too).
bool IsNumberName(const std::string& name) {
  // A leading '-' is skipped, so "" and "-" pass the loop with no digit to test.
  for (size_t i = name.size() > 0 && name[0] == '-' ? 1 : 0; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Compares two number names by value, at any length: the sign, then the digit count
// without leading zeros, then the digits. -1, 0 or 1.
int CompareNumbers(const std::string& a, const std::string& b) {
  // Strips the sign and leading zeros, so "-007" gives "7" with negative set, and "000" gives ""
  // with negative cleared.
  auto split = [](const std::string& name, bool& negative) {
    size_t start = name.size() > 0 && name[0] == '-' ? 1 : 0;
    negative = start == 1;
    while (start < name.size() && name[start] == '0') ++start;
    if (start == name.size()) negative = false;  // -0 is 0
    return name.substr(start);
  };
  bool negativeA, negativeB;
  const std::string digitsA = split(a, negativeA), digitsB = split(b, negativeB);
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  // Without leading zeros, more digits means a larger magnitude: "7" against "10" is 1 digit
  // against 2, so -1. Equal lengths fall back to a character compare.
  int magnitude = digitsA.size() != digitsB.size() ? (digitsA.size() < digitsB.size() ? -1 : 1)
                                                   : digitsA.compare(digitsB);
  magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
  // For two negatives the larger magnitude is the smaller value: "-5" against "-12" gives
  // magnitude -1, returned as 1.
  return negativeA ? -magnitude : magnitude;
}

// The band of a name: other names below "0", number names, other names from "0" on.
int Band(const std::string& name, bool number) {
  if (number) return 1;
  // Plain byte order: "-a" starts with '-', which sorts below '0', so it falls in band 0; "a" and
  // "A" fall in band 2.
  return name < "0" ? 0 : 2;
}

}  // namespace

// Bands order first, so every number name sorts between the two kinds of other names. Because
// number names compare by value, "", "-", "0", "-0" and "00" are equivalent keys, and so are "7"
// and "007".
bool CLayerSet::SLessNumberString::operator()(const std::string& a, const std::string& b) const {
  const bool numberA = IsNumberName(a), numberB = IsNumberName(b);
  const int bandA = Band(a, numberA), bandB = Band(b, numberB);
  if (bandA != bandB) return bandA < bandB;
  if (bandA == 1) return CompareNumbers(a, b) < 0;
  return a < b;
}

// A copy shares this holder's owner; otherwise a fresh holder for the same owner.
std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::Clone(bool copy) const {
  if (copy) return std::shared_ptr<IDisplayObject>(new CPropertyHolder(*this));
  // The holder carries the group's own transform; its passes go to the owner's children.
  return std::make_shared<CPropertyHolder>(owner_);
}

void CLayerSet::CPropertyHolder::OnUpdate(const CMatrix2D& world, float alpha, int32_t) {
  owner_->UpdateChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  owner_->DrawChildren(world, alpha);
}

// The owner's children get their polygons under this holder's transform, unless the caller has
// already applied it.
void CLayerSet::CPropertyHolder::GetPolygons(const CMatrix2D& parent, PolygonList& list,
                                             bool skipOwnTransform) {
  CMatrix2D matrix = parent;
  if (!skipOwnTransform) ApplyTransform(matrix);
  owner_->GetChildrenPolygons(matrix, list);
}

// A group's display object is a holder pointing back at this node, so updating or drawing the page
// walks the children.
CLayerSet::CLayerSet() : kind_(KIND_GROUP) {
  displayObject_[0] = std::make_shared<CPropertyHolder>(this);
}

// A null object is replaced so that page 0 is never empty.
CLayerSet::CLayerSet(std::shared_ptr<IDisplayObject> object) : kind_(KIND_DISPLAY_OBJECT) {
  displayObject_[0] = std::move(object);
  if (!displayObject_[0]) displayObject_[0] = std::make_shared<CDisplayObject>();
}

// A layer fills both the display-object slot and the layer slot of page 0. The ILayer getters read
// the layer slot only when the kind is KIND_LAYER.
CLayerSet::CLayerSet(std::shared_ptr<ILayer> layer) : kind_(KIND_LAYER) {
  if (!layer) {
    // Nothing to show: a plain object keeps every call on the node safe.
    kind_ = KIND_DISPLAY_OBJECT;
    displayObject_[0] = std::make_shared<CDisplayObject>();
    return;
  }
  displayObject_[0] = layer;
  layer_[0] = std::move(layer);
}

// Children keep the anchor alive through their parent links; clearing its node lets MarkPending
// skip this node and lets AddParent prune the link.
CLayerSet::~CLayerSet() {
  // Children that outlive this node no longer reach it.
  anchor_->node = nullptr;
}

// Walks a dotted path one name per level. "a.b" returns null when "a" is missing or is not a
// group.
std::shared_ptr<CLayerSet> CLayerSet::Find(const std::string& path) const {
  const size_t dot = path.find('.');
  const Children& children = GetBackChildren();
  auto child = children.find(dot == std::string::npos ? path : path.substr(0, dot));
  if (child == children.end()) return nullptr;
  if (dot == std::string::npos) return child->second;
  if (child->second->GetKind() != KIND_GROUP) return nullptr;
  return child->second->Find(path.substr(dot + 1));
}

// Copy on write: the first change after a flip copies the front map into the other slot and marks
// the node pending. Later changes reuse that copy until Flip.
CLayerSet::Children& CLayerSet::BackChildrenForChange() {
  if (backChildren_ == frontChildren_) {
    backChildren_ = 1 - frontChildren_;
    children_[backChildren_] = children_[frontChildren_];
    MarkPending();
  }
  return children_[backChildren_];
}

// The child is stored under `name` in the back map and learns this node as a parent under that
// name.
void CLayerSet::PutBackChild(const std::string& name, const std::shared_ptr<CLayerSet>& child) {
  BackChildrenForChange().Set(name, child);
  child->AddParent(anchor_, name);
  // A child that was changed before it came here is flipped with this node.
  if (child->pending_) pendingChildren_.insert(name);
}

// A node may have several parents, or one parent under several names. Links to destroyed parents
// are dropped here, and an existing link is not added twice.
void CLayerSet::AddParent(const std::shared_ptr<Anchor>& parent, const std::string& name) {
  parents_.erase(std::remove_if(parents_.begin(), parents_.end(),
                                [](const ParentLink& link) { return !link.parent->node; }),
                 parents_.end());
  for (const ParentLink& link : parents_)
    if (link.parent == parent && link.name == name) return;
  parents_.push_back({parent, name});
}

// Already pending means the ancestors were reached when the mark was first set.
void CLayerSet::MarkPending() {
  if (pending_) return;
  pending_ = true;
  // Up through every parent, each node once: a loop rather than a call per level, as
  // paths may be deep.
  std::vector<CLayerSet*> rising{this};
  while (!rising.empty()) {
    CLayerSet* node = rising.back();
    rising.pop_back();
    for (const ParentLink& link : node->parents_) {
      CLayerSet* parent = link.parent->node;
      if (!parent) continue;
      // The name is recorded even when the parent is already pending, so that Flip descends into
      // this child.
      parent->pendingChildren_.insert(link.name);
      if (parent->pending_) continue;
      parent->pending_ = true;
      rising.push_back(parent);
    }
  }
}

// A null `node` erases the path's last name. Missing groups on the way are created only when
// inserting; an existing non-group name on the path ends the call with no change.
void CLayerSet::Insert(const std::string& path, const std::shared_ptr<CLayerSet>& node) {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) {
    if (node) {
      PutBackChild(path, node);
    } else {
      BackChildrenForChange().erase(path);
    }
    return;
  }
  const std::string head = path.substr(0, dot);
  const Children& children = GetBackChildren();
  auto found = children.find(head);
  std::shared_ptr<CLayerSet> child;
  if (found != children.end()) {
    child = found->second;
    if (child->GetKind() != KIND_GROUP) return;
  } else {
    if (!node) return;
    // Clone(false) always yields an empty group, whatever this node's kind.
    child = std::dynamic_pointer_cast<CLayerSet>(Clone(false));
    if (!child) return;
    PutBackChild(head, child);
  }
  child->Insert(path.substr(dot + 1), node);
}

// Gives the same answer Insert's walk would: false only when an existing non-group stands on the
// path.
bool CLayerSet::CanInsert(const std::string& path) const {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return true;
  auto found = GetBackChildren().find(path.substr(0, dot));
  if (found == GetBackChildren().end()) return true;
  return found->second->GetKind() == KIND_GROUP && found->second->CanInsert(path.substr(dot + 1));
}

// While UpdateBack or DrawBack runs, drawingBack_ is set and callers see the back page.
std::shared_ptr<IDisplayObject> CLayerSet::GetDisplayObject() const {
  return displayObject_[drawingBack_ ? backPage_ : frontPage_];
}

// The first call after a flip clones the front page with copy set, and the clone becomes the back
// page that edits reach. A layer is cloned through its layer slot, so both slots of the back page
// point to one object.
std::shared_ptr<IDisplayObject> CLayerSet::GetBack() {
  if (!IsSplit()) {
    backPage_ = 1 - frontPage_;
    if (kind_ == KIND_LAYER) {
      layer_[backPage_] = std::dynamic_pointer_cast<ILayer>(layer_[frontPage_]->Clone(true));
      displayObject_[backPage_] = layer_[backPage_];
    } else {
      displayObject_[backPage_] = displayObject_[frontPage_]->Clone(true);
    }
    if (!displayObject_[backPage_]) {
      // A class that cannot copy itself keeps one page.
      layer_[backPage_].reset();
      backPage_ = frontPage_;
    } else {
      MarkPending();
    }
  }
  return displayObject_[backPage_];
}

// Flips the recorded children before this node, then makes the back page and map the front.
// Afterwards both indices match, so the next change must split again.
void CLayerSet::Flip() {
  // Nothing of this subtree differs between its pages.
  if (!pending_) return;
  pending_ = false;
  // The set is swapped out first, so that a name recorded while the children flip lands in a fresh
  // set and survives.
  std::set<std::string, SLessNumberString> pending;
  pending.swap(pendingChildren_);
  const Children& back = GetBackChildren();
  for (const std::string& name : pending) {
    auto child = back.find(name);
    if (child != back.end()) child->second->Flip();
  }
  if (IsSplit()) {
    displayObject_[frontPage_].reset();
    layer_[frontPage_].reset();
  }
  // The old front map is emptied, and its references to dropped children go with it.
  if (backChildren_ != frontChildren_) children_[frontChildren_].clear();
  frontPage_ = backPage_;
  frontChildren_ = backChildren_;
}

void CLayerSet::UpdateChildren(const CMatrix2D& world, float alpha) {
  // Handlers of the children's events may change these maps: walk a copy, topmost
  // child first. The copy's buffer stays with the node, so that a frame allocates
  // nothing; a walk that a handler starts inside this one gets a buffer of its own.
  std::vector<std::shared_ptr<CLayerSet>> nested;
  const bool outermost = !walkingChildren_;
  std::vector<std::shared_ptr<CLayerSet>>& snapshot = outermost ? childSnapshot_ : nested;
  walkingChildren_ = true;
  const Children& children = drawingBack_ ? GetBackChildren() : GetFrontChildren();
  for (const auto& [name, child] : children) snapshot.push_back(child);
  // The child map is walked in reverse, so the child that DrawChildren draws last, on top, is
  // updated first.
  std::reverse(snapshot.begin(), snapshot.end());
  const bool back = drawingBack_;
  for (const std::shared_ptr<CLayerSet>& child : snapshot) {
    if (back) {
      child->UpdateBack(world, alpha);
    } else {
      child->Update(world, alpha);
    }
  }
  // The references go now; the capacity stays.
  snapshot.clear();
  if (outermost) walkingChildren_ = false;
}

// Children are drawn in map order, so later names are painted over earlier ones.
void CLayerSet::DrawChildren(const CMatrix2D& world, float alpha) {
  if (drawingBack_) {
    for (const auto& [name, child] : GetBackChildren()) child->DrawBack(world, alpha);
  } else {
    for (const auto& [name, child] : GetFrontChildren()) child->Draw(world, alpha);
  }
}

// The flag makes this node's holder walk the back child map; it is cleared afterwards, not
// restored.
void CLayerSet::UpdateBack(const CMatrix2D& parent, float alpha) {
  drawingBack_ = true;
  displayObject_[backPage_]->Update(parent, alpha);
  drawingBack_ = false;
}

void CLayerSet::DrawBack(const CMatrix2D& parent, float alpha) {
  drawingBack_ = true;
  displayObject_[backPage_]->Draw(parent, alpha);
  drawingBack_ = false;
}

// Polygons always come from the front children, even during a back pass.
void CLayerSet::GetChildrenPolygons(const CMatrix2D& world, PolygonList& list) {
  for (const auto& [name, child] : GetFrontChildren()) child->GetPolygons(world, list, false);
}

// Pages and children are shared with `from`. A group's holders are cloned and pointed at this
// node, because a shared holder would still walk the original's children.
void CLayerSet::CopyFrom(const CLayerSet& from) {
  kind_ = from.kind_;
  for (int page = 0; page < 2; ++page) {
    displayObject_[page] = from.displayObject_[page];
    layer_[page] = from.layer_[page];
    children_[page] = from.children_[page];
    // A group's holders pass the passes on to their owner: the copy gets its own.
    if (kind_ == KIND_GROUP && displayObject_[page]) {
      auto holder = std::dynamic_pointer_cast<CPropertyHolder>(displayObject_[page]->Clone(true));
      if (holder) holder->SetOwner(this);
      displayObject_[page] = holder;
    }
  }
  frontPage_ = from.frontPage_;
  backPage_ = from.backPage_;
  frontChildren_ = from.frontChildren_;
  backChildren_ = from.backChildren_;
  drawingBack_ = false;
  // The copy shares the children: it hears of their changes as the original does.
  pending_ = from.pending_;
  pendingChildren_ = from.pendingChildren_;
  // Registering as a parent in both maps lets the children's later changes mark this copy pending
  // too.
  for (int map = 0; map < 2; ++map)
    for (const auto& [name, child] : children_[map]) child->AddParent(anchor_, name);
}

// Clone(false) gives an empty group for every kind; only CopyFrom carries the content over.
std::shared_ptr<IDisplayObject> CLayerSet::Clone(bool copy) const {
  auto clone = std::make_shared<CLayerSet>();
  if (copy) clone->CopyFrom(*this);
  return clone;
}

// The normal passes use the front page; back passes go through UpdateBack and DrawBack.
void CLayerSet::Update(const CMatrix2D& parent, float alpha) {
  displayObject_[frontPage_]->Update(parent, alpha);
}

void CLayerSet::Draw(const CMatrix2D& parent, float alpha) {
  displayObject_[frontPage_]->Draw(parent, alpha);
}

// Display-object setters go through ForEachPage rather than one page.
void CLayerSet::SetX(int32_t x) {
  ForEachPage([x](IDisplayObject& object) { object.SetX(x); });
}
void CLayerSet::SetY(int32_t y) {
  ForEachPage([y](IDisplayObject& object) { object.SetY(y); });
}
void CLayerSet::SetAlpha(int32_t alpha) {
  ForEachPage([alpha](IDisplayObject& object) { object.SetAlpha(alpha); });
}
void CLayerSet::SetAnchorX(int32_t x) {
  ForEachPage([x](IDisplayObject& object) { object.SetAnchorX(x); });
}
void CLayerSet::SetAnchorY(int32_t y) {
  ForEachPage([y](IDisplayObject& object) { object.SetAnchorY(y); });
}
void CLayerSet::SetXScale(int32_t scale) {
  ForEachPage([scale](IDisplayObject& object) { object.SetXScale(scale); });
}
void CLayerSet::SetYScale(int32_t scale) {
  ForEachPage([scale](IDisplayObject& object) { object.SetYScale(scale); });
}
void CLayerSet::SetRotate(int32_t degrees) {
  ForEachPage([degrees](IDisplayObject& object) { object.SetRotate(degrees); });
}
void CLayerSet::SetReverseX(bool reverse) {
  ForEachPage([reverse](IDisplayObject& object) { object.SetReverseX(reverse); });
}
void CLayerSet::SetReverseY(bool reverse) {
  ForEachPage([reverse](IDisplayObject& object) { object.SetReverseY(reverse); });
}
void CLayerSet::SetClip(const CRect& clip) {
  ForEachPage([&clip](IDisplayObject& object) { object.SetClip(clip); });
}
void CLayerSet::SetBlendMode(int32_t mode) {
  ForEachPage([mode](IDisplayObject& object) { object.SetBlendMode(mode); });
}
void CLayerSet::SetVisible(bool visible) {
  ForEachPage([visible](IDisplayObject& object) { object.SetVisible(visible); });
}

void CLayerSet::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  displayObject_[frontPage_]->GetPolygons(parent, list, skipOwnTransform);
}

// Getters read the front layer; a node that is not a layer returns null, 0, false or an empty
// handler.
std::shared_ptr<ISurface> CLayerSet::GetSurface() const {
  return kind_ == KIND_LAYER ? layer_[frontPage_]->GetSurface() : nullptr;
}
std::shared_ptr<ISurface> CLayerSet::GetMask() const {
  return kind_ == KIND_LAYER ? layer_[frontPage_]->GetMask() : nullptr;
}
int32_t CLayerSet::GetColorKey() const {
  return kind_ == KIND_LAYER ? layer_[frontPage_]->GetColorKey() : 0;
}
int32_t CLayerSet::GetClickThreshold() const {
  return kind_ == KIND_LAYER ? layer_[frontPage_]->GetClickThreshold() : 0;
}
bool CLayerSet::IsDraggable() const {
  return kind_ == KIND_LAYER && layer_[frontPage_]->IsDraggable();
}
ILayer::Handler CLayerSet::GetEventHandler(int32_t type) const {
  return kind_ == KIND_LAYER ? layer_[frontPage_]->GetEventHandler(type) : Handler();
}
bool CLayerSet::IsEventEnabled(int32_t type) const {
  return kind_ == KIND_LAYER && layer_[frontPage_]->IsEventEnabled(type);
}

// Layer setters go through ForEachLayer, which nodes of other kinds also reach.
void CLayerSet::SetSurface(std::shared_ptr<ISurface> surface) {
  ForEachLayer([&surface](ILayer& layer) { layer.SetSurface(surface); });
}
void CLayerSet::SetMask(std::shared_ptr<ISurface> mask) {
  ForEachLayer([&mask](ILayer& layer) { layer.SetMask(mask); });
}
void CLayerSet::SetColorKey(int32_t key) {
  ForEachLayer([key](ILayer& layer) { layer.SetColorKey(key); });
}
void CLayerSet::SetClickThreshold(int32_t threshold) {
  ForEachLayer([threshold](ILayer& layer) { layer.SetClickThreshold(threshold); });
}
void CLayerSet::SetDraggable(bool draggable) {
  ForEachLayer([draggable](ILayer& layer) { layer.SetDraggable(draggable); });
}
void CLayerSet::SetEventHandler(int32_t type, Handler handler) {
  ForEachLayer([type, &handler](ILayer& layer) { layer.SetEventHandler(type, handler); });
}
void CLayerSet::SetEventEnabled(int32_t type, bool enabled) {
  ForEachLayer([type, enabled](ILayer& layer) { layer.SetEventEnabled(type, enabled); });
}
void CLayerSet::StartDrag() {
  ForEachLayer([](ILayer& layer) { layer.StartDrag(); });
}

// Clears every handler of every type for which `drop` returns true, in this node and all nodes
// below it. An explicit stack is used in place of recursion.
void CLayerSet::DropEventHandlersIf(const std::function<bool(const Handler&)>& drop) {
  // A node below a split page stands in both child maps: each is visited once.
  std::unordered_set<const CLayerSet*> visited;
  std::vector<CLayerSet*> pending = {this};
  while (!pending.empty()) {
    CLayerSet* node = pending.back();
    pending.pop_back();
    // A node shared by both maps, or reached through several parents, is handled once.
    if (!visited.insert(node).second) continue;
    node->ForEachLayer([&drop](ILayer& layer) {
      for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        const Handler handler = layer.GetEventHandler(type);
        if (handler && drop(handler)) layer.SetEventHandler(type, Handler());
      }
    });
    for (const int32_t map : {node->frontChildren_, node->backChildren_})
      for (const auto& [name, child] : node->children_[map])
        if (child) pending.push_back(child.get());
  }
}

}  // namespace velmora
