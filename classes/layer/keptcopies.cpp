/*
 * Reckons, before a change is made, the bytes of the copies that software drawing keeps and the
 * pixels that each frame blends and prepares. Walk follows a dotted path from the root and gathers
 * one Step per group passed. AddLayer then pushes a picture's CReachBox through its own step, any
 * animation between, and the steps above from the nearest up to the root, and finally through each
 * target's matrix. StepOf reads the supposed transform and reach, so SupposeTransform and
 * SupposeReach must come before the Add calls they should affect. Keep and Draw merge repeated
 * holders and keep the largest value.
 */
#include "classes/layer/keptcopies.h"

#include <algorithm>
#include <cmath>

#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/text/ctextlayer.h"

namespace velmora {
namespace {

// A scale of one in the 16.16 fixed point of the scale getters.
constexpr double kUnitScale = 65536.0;
// Degrees to radians with the float value of pi, as every rotation of the engine.
constexpr double kRadiansPerDegree = 3.1415927410125732 / 180.0;

// The most that A |cos t| + B |sin t| reaches for t from `low` to `high` degrees: at an
// end, or where it peaks within a quarter turn, at +-atan(B / A) from a half turn.
double MostTurned(double a, double b, double low, double high) {
  const double whole = std::hypot(a, b);
  // Both absolute terms repeat every half turn, so a range of 180 degrees or more always contains
  // the peak, which is hypot(a, b).
  if (!(high - low < 180.0)) return whole;
  const auto at = [a, b](double degrees) {
    // The radians are rounded to float, as the engine's own matrices are.
    const double radians = static_cast<float>(degrees * kRadiansPerDegree);
    return a * std::fabs(std::cos(radians)) + b * std::fabs(std::sin(radians));
  };
  // Example: a = b = 100 over 0..30 gives at(0) = 100 and at(30) = 136.6; the peak at 45 lies
  // outside the range, so the result is 136.6.
  double most = std::max(at(low), at(high));
  const double peak = std::atan2(b, a) / kRadiansPerDegree;
  // Candidates lie at +-peak plus every multiple of 180. One extra turn on each side keeps a
  // candidate near either end from being missed.
  for (double turn = std::floor(low / 180.0) - 1.0; turn <= std::ceil(high / 180.0) + 1.0; turn += 1.0) {
    for (const double t : {turn * 180.0 + peak, turn * 180.0 - peak})
      if (t >= low && t <= high) most = std::max(most, whole);
  }
  return most;
}

// The pixels along one side of a copy whose pixel centres span `span`: the layer rounds
// both ends down, so one more than the span rounded up, and never more than the target.
// A plain copy (clipped or masked only) is the picture's own size.
int64_t Side(double span, int32_t limit, bool plain) {
  // A target without size takes no pixels.
  if (limit <= 0) return 0;
  // A little more than a transformed span, for the rounding of the engine's float
  // matrices.
  const double side = plain ? std::round(span) + 1.0 : std::ceil(span * (1.0 + 1e-6) + 1e-3) + 1.0;
  // Any side at or past the target's size, or a NaN span, is cut to the target's size.
  if (!(side < static_cast<double>(limit))) return limit;
  return std::max<int64_t>(static_cast<int64_t>(side), 1);
}

}  // namespace

// A clip of negative size spans backwards from its first pixel.
CReachBox::CReachBox(int32_t width, int32_t height)
    : width_(std::fabs(width - 1.0)), height_(std::fabs(height - 1.0)) {}

bool CReachBox::Through(const IDisplayObject& object, const TransformReach* reach) {
  // Each range holds the value the object has now, widened below by whatever its tweens reach.
  TransformReach values;
  values.xScale.Include(object.GetXScale());
  values.yScale.Include(object.GetYScale());
  values.angle.Include(object.GetRotate());
  if (reach) values.Widen(*reach);
  // Mirroring on either axis is enough to make the copy not plain.
  return Through(values, object.GetReverseX() || object.GetReverseY());
}

bool CReachBox::Through(const TransformReach& values, bool mirrored) {
  const TransformReach::Range& x = values.xScale;
  const TransformReach::Range& y = values.yScale;
  const TransformReach::Range& angle = values.angle;
  // Drawing skips an object at a scale below one unit.
  if (x.high < 1.0 || y.high < 1.0) return false;
  // Example: a 16-pixel side spans 15; at a high scale of 131072 (200 %) it spans 30.
  width_ *= x.high / kUnitScale;
  height_ *= y.high / kUnitScale;
  const bool unscaled =
      x.low == kUnitScale && x.high == kUnitScale && y.low == kUnitScale && y.high == kUnitScale;
  // A fixed angle of 0, 360 or -360 counts as unturned; fmod(-360, 360) is -0.0, which compares
  // equal to 0.0.
  const bool unturned = angle.low == angle.high && std::fmod(angle.low, 360.0) == 0.0;
  plain_ = plain_ && unscaled && unturned && !mirrored;
  // Varies stays true once any step's range is wider than one value.
  varies_ = varies_ || x.low != x.high || y.low != y.high || angle.low != angle.high;
  if (!unturned) Turn(angle.low, angle.high);
  return true;
}

void CReachBox::Turn(double low, double high) {
  // Both sides are computed from the old width and height before either is stored; assigning
  // width_ first would corrupt the height.
  const double width = MostTurned(width_, height_, low, high);
  const double height = MostTurned(height_, width_, low, high);
  width_ = width;
  height_ = height;
}

void CReachBox::Through(const CMatrix2D& matrix) {
  // This is the box around the transformed box. For example, a = d = 0 with |b| = |c| = 1 swaps
  // the width and the height.
  const double width = std::fabs(matrix.a) * width_ + std::fabs(matrix.b) * height_;
  const double height = std::fabs(matrix.c) * width_ + std::fabs(matrix.d) * height_;
  width_ = width;
  height_ = height;
  // A matrix that only translates keeps the copy plain.
  plain_ = plain_ && !matrix.HasScaleOrRotation();
}

int64_t CReachBox::Pixels(int32_t width, int32_t height) const {
  return Side(width_, width, plain_) * Side(height_, height, plain_);
}

CKeptCopies::CKeptCopies(const CopyTarget& screen, const CopyTarget& next) : screen_(screen), next_(next) {}

void CKeptCopies::SupposeTransform(const IDisplayObject* object,
                                   std::shared_ptr<const IDisplayObject> transform) {
  // Only one object is supposed at a time; a later call replaces the earlier one.
  supposedObject_ = object;
  supposedTransform_ = std::move(transform);
}

void CKeptCopies::SupposeReach(const CVelmoraLayer* node, const TransformReach& reach) {
  supposedNode_ = node;
  supposedReach_ = reach;
}

const IDisplayObject& CKeptCopies::TransformOf(const IDisplayObject& object) const {
  // Without a supposed transform the object stands for itself.
  return &object == supposedObject_ && supposedTransform_ ? *supposedTransform_ : object;
}

CKeptCopies::Step CKeptCopies::StepOf(const IDisplayObject& object, const CVelmoraLayer* node) const {
  Step step;
  step.transform = &TransformOf(object);
  // A step without a node, such as an animation's frame, has no tweens of its own.
  if (!node) return step;
  if (const TransformReach* reach = node->GetReach()) {
    step.reach = *reach;
    step.reaches = true;
  }
  // The supposed reach widens the node's own reach, or the default range when the node has none.
  if (node == supposedNode_) {
    step.reach.Widen(supposedReach_);
    step.reaches = true;
  }
  return step;
}

const CVelmoraLayer* CKeptCopies::Walk(const CVelmoraLayer& root, const std::string& path, bool front,
                                       Steps& above) const {
  const CVelmoraLayer* node = &root;
  // An empty path never enters the loop and returns the root with nothing above it.
  for (size_t start = 0; !path.empty();) {
    // Paths go through groups only.
    if (node->GetKind() != CLayerSet::KIND_GROUP) return nullptr;
    // Each group's object is pushed before descending, so above lists the steps from the root
    // down. The node the path ends on adds no step of its own.
    above.push_back(StepOf(front ? *node->PeekFront() : *node->PeekBack(), node));
    const size_t dot = path.find('.', start);
    const CLayerSet::Children& children = front ? node->GetFrontChildren() : node->GetBackChildren();
    // Each segment runs from start to the next dot. For example, "a.b" looks up "a", then "b" from
    // start = 2.
    auto child =
        children.find(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (child == children.end()) return nullptr;
    // A child that is not a CVelmoraLayer ends the walk with null.
    node = dynamic_cast<const CVelmoraLayer*>(child->second.get());
    if (!node || dot == std::string::npos) return node;
    start = dot + 1;
  }
  return node;
}

void CKeptCopies::AboveNew(const CVelmoraLayer& root, const std::string& path, Steps& above) const {
  // Without a dot the parent is the root, reached by the empty path.
  const size_t dot = path.rfind('.');
  // Groups that are missing on the way are made plain.
  const CVelmoraLayer* parent =
      Walk(root, dot == std::string::npos ? std::string() : path.substr(0, dot), false, above);
  // The parent's own step is added here because Walk does not push the node it ends on.
  if (parent && parent->GetKind() == CLayerSet::KIND_GROUP)
    above.push_back(StepOf(*parent->PeekBack(), parent));
}

void CKeptCopies::AddSubtree(const CVelmoraLayer& root, const std::string& path,
                             const std::shared_ptr<CVelmoraLayer>& node, bool front) {
  Steps above;
  // The walk must land on this very node on the chosen pages; otherwise nothing is charged.
  if (!node || Walk(root, path, front, above) != node.get()) return;
  // Depth first without recursion: a tree may be deep.
  struct Pending {
    std::shared_ptr<const CVelmoraLayer> node;
    size_t depth;
  };
  std::vector<Pending> pending{{node, above.size()}};
  while (!pending.empty()) {
    const Pending visit = std::move(pending.back());
    pending.pop_back();
    above.resize(visit.depth);
    const CVelmoraLayer& at = *visit.node;
    const std::shared_ptr<IDisplayObject> object = front ? at.PeekFront() : at.PeekBack();
    const Step step = StepOf(*object, &at);
    switch (at.GetKind()) {
      case CLayerSet::KIND_GROUP:
        above.push_back(step);
        for (const auto& [name, child] : front ? at.GetFrontChildren() : at.GetBackChildren())
          if (auto next = std::dynamic_pointer_cast<const CVelmoraLayer>(child))
            pending.push_back({std::move(next), above.size()});
        break;
      case CLayerSet::KIND_LAYER:
        // The node is both the holder of its page's copy and the drawer charged for its area.
        AddLayer(visit.node, at.PageSlot(front), *object, step, nullptr, above, front,
                 {visit.node, at.HasMovie()});
        break;
      default:
        if (auto* animation = dynamic_cast<const CAnimationLayer*>(object.get())) {
          // Each frame holds its own copy in slot 0, while the node is charged for the drawing.
          // The animation's step sits between the frame and the steps above.
          for (const auto& [time, frame] : animation->GetFrames())
            if (frame) AddLayer(frame, 0, *frame, StepOf(*frame, nullptr), &step, above, front, {visit.node});
        } else if (auto* text = dynamic_cast<const CTextLayer*>(object.get())) {
          AddText(*text, step, above, front);
        }
        break;
    }
  }
}

void CKeptCopies::AddNewNode(const CVelmoraLayer& root, const std::string& path,
                             const std::shared_ptr<CVelmoraLayer>& node) {
  // Only a node of an image layer is charged, and always on its back pages.
  if (!node || node->GetKind() != CLayerSet::KIND_LAYER) return;
  Steps above;
  AboveNew(root, path, above);
  const std::shared_ptr<IDisplayObject> object = node->PeekBack();
  AddLayer(node, node->PageSlot(false), *object, StepOf(*object, node.get()), nullptr, above, false,
           {node, node->HasMovie()});
}

void CKeptCopies::AddFrame(const CVelmoraLayer& root, const std::string& path,
                           const std::shared_ptr<const CVelmoraLayer>& node, const IDisplayObject& animation,
                           const std::shared_ptr<ILayer>& frame) {
  if (!frame || !node) return;
  Steps above;
  AboveNew(root, path, above);
  const Step between = StepOf(animation, node.get());
  // Held as the animation holds its frames.
  const std::shared_ptr<IDisplayObject> held = frame;
  AddLayer(held, 0, *held, StepOf(*held, nullptr), &between, above, false, {node});
}

void CKeptCopies::AddLayer(const std::shared_ptr<const void>& holder, int32_t slot,
                           const IDisplayObject& object, const Step& own, const Step* between,
                           const Steps& above, bool front, const Drawer& drawer) {
  const auto* layer = dynamic_cast<const CLayer*>(&object);
  // An object that is not a CLayer, or a layer without a picture, charges nothing.
  if (!layer) return;
  const std::shared_ptr<ISurface> picture = layer->GetSurface();
  if (!picture) return;
  // The clip comes from the supposed transform when one stands for this object.
  const CRect& clip = own.transform->GetClip();
  const bool clipped = clip.GetWidth() != 0 && clip.GetHeight() != 0;
  // Front pages are reckoned on the screen only; back pages on both the screen and the next
  // screen's picture.
  const CopyTarget* targets[2] = {&screen_, front ? nullptr : &next_};
  int64_t most = 0;
  int64_t blended = 0;
  int64_t prepared = 0;
  for (const CopyTarget* target : targets) {
    if (!target) continue;
    CReachBox box(clipped ? clip.GetWidth() : picture->GetWidth(),
                  clipped ? clip.GetHeight() : picture->GetHeight());
    bool drawn = box.Through(*own.transform, own.reaches ? &own.reach : nullptr);
    if (drawn && between)
      drawn = box.Through(*between->transform, between->reaches ? &between->reach : nullptr);
    // The box goes through the steps nearest the layer first and stops at the first one that hides
    // it.
    for (auto step = above.rbegin(); drawn && step != above.rend(); ++step)
      drawn = box.Through(*step->transform, step->reaches ? &step->reach : nullptr);
    if (!drawn) continue;
    box.Through(target->matrix);
    const int64_t pixels = box.Pixels(target->width, target->height);
    // Whatever renderer draws it: the area must not depend on the machine.
    blended = std::max(blended, pixels);
    if (box.Varies()) prepared = std::max(prepared, pixels);
    // Drawn plainly, the layer shows its picture itself.
    const bool copied = !box.Plain() || clipped || layer->GetMask();
    // Example: a 16 x 16 picture scaled a hundredfold spans 1500 pixels, cut to an 800 x 600
    // screen; at 4 bytes per pixel it keeps 1,920,000 bytes.
    if (copied && layer->KeepsPreparedCopy()) most = std::max(most, pixels * picture->GetBytesPerPixel());
  }
  // A movie decodes its whole picture, wherever it is shown.
  if (drawer.decoded && blended > 0)
    prepared = std::max(prepared, int64_t{picture->GetWidth()} * picture->GetHeight());
  // A copy is charged only when the layer keeps one; Keep ignores zero bytes.
  Keep(holder, slot, most);
  Draw(drawer.drawn, blended, prepared);
}

void CKeptCopies::Keep(const std::shared_ptr<const void>& holder, int32_t slot, int64_t bytes) {
  if (bytes <= 0) return;
  const auto key = std::make_pair(holder.get(), slot);
  auto found = keys_.find(key);
  // The same holder and slot met again, such as through both targets or twice in a walk, keep one
  // entry at the larger size.
  if (found != keys_.end()) {
    KeptCopy& kept = copies_[found->second];
    kept.bytes = std::max(kept.bytes, bytes);
    return;
  }
  // The map stores the index into copies_, so entries stay in the order they were first met.
  keys_.emplace(key, copies_.size());
  copies_.push_back({holder, slot, bytes});
}

void CKeptCopies::Draw(const std::shared_ptr<const void>& drawn, int64_t blended, int64_t prepared) {
  if (!drawn || (blended <= 0 && prepared <= 0)) return;
  // Areas are keyed by the drawer alone, so every page and frame of one node merges into a single
  // entry.
  auto found = drawnKeys_.find(drawn.get());
  if (found != drawnKeys_.end()) {
    DrawnArea& area = areas_[found->second];
    area.blended = std::max(area.blended, blended);
    area.prepared = std::max(area.prepared, prepared);
    return;
  }
  drawnKeys_.emplace(drawn.get(), areas_.size());
  areas_.push_back({drawn, blended, prepared});
}

}  // namespace velmora
