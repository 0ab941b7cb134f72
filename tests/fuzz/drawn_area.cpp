#include "tests/fuzz/drawn_area.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayerset.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/layer/ilayer.h"
#include "engine/cvelmora.h"

namespace velmora::fuzz {
namespace {

constexpr double kUnit = 65536.0;
// What a pixel of a copy prepared anew every frame weighs beside one blended: such a
// copy is filtered, some 45 blended pixels' work a pixel in software
// (bench/frame_area_bench.cpp). The watch counts 8, the weight that a load from
// elsewhere is charged for it: more would find what that charge rightly lets through.
constexpr int64_t kPreparedWeight = 8;

// How far the transforms from the root down to a node stretch what it shows: the
// largest factor of each side, the product of the larger of each transform's two (what
// a turn between them may make of either side), and whether anything turns it.
struct Stretch {
  double x = 1.0;
  double y = 1.0;
  double either = 1.0;
  bool turned = false;
  // A tween moves a scale or the turn: drawing prepares the copy anew every frame.
  bool varies = false;
};

bool Moves(const TransformReach::Range& range) {
  return range.set && range.low != range.high;
}

double Largest(double now, const TransformReach::Range& range) {
  double largest = std::abs(now);
  if (range.set) largest = std::max({largest, std::abs(range.low), std::abs(range.high)});
  return largest;
}

// `above` taken through `object`'s own transform, and what the tweens of `node` (may be
// null) reach.
Stretch Through(Stretch above, const IDisplayObject& object, const CVelmoraLayer* node) {
  const TransformReach* reach = node ? node->GetReach() : nullptr;
  const TransformReach none;
  const TransformReach& tweened = reach ? *reach : none;
  const double x = Largest(object.GetXScale() / kUnit, tweened.xScale);
  const double y = Largest(object.GetYScale() / kUnit, tweened.yScale);
  above.x *= x;
  above.y *= y;
  above.either *= std::max(x, y);
  if (Moves(tweened.xScale) || Moves(tweened.yScale) || Moves(tweened.angle)) above.varies = true;
  if (object.GetRotate() % 360 != 0 || (tweened.angle.set && (tweened.angle.high != tweened.angle.low ||
                                                              std::fmod(tweened.angle.low, 360.0) != 0)))
    above.turned = true;
  return above;
}

class AreaWalk {
 public:
  AreaWalk(CVelmora& engine, const std::set<std::string>* gamesOwn)
      : width_(engine.stage->GetWidth()), height_(engine.stage->GetHeight()), gamesOwn_(gamesOwn) {}

  void Node(const CLayerSet& node, const std::string& path, Stretch above) {
    const std::shared_ptr<IDisplayObject> object = node.GetDisplayObject();
    if (!object || !object->IsVisible()) return;
    paths.insert(path);
    const auto* engineNode = dynamic_cast<const CVelmoraLayer*>(&node);
    Stretch stretch = Through(above, *object, engineNode);
    // A movie decodes into its picture every frame.
    if (engineNode && engineNode->HasMovie()) stretch.varies = true;
    if (node.GetKind() == CLayerSet::KIND_GROUP) {
      for (const auto& [name, child] : node.GetFrontChildren())
        if (child) Node(*child, path.empty() ? name : path + "." + name, stretch);
      return;
    }
    if (gamesOwn_ && gamesOwn_->count(path)) return;
    if (const auto* animation = dynamic_cast<const CAnimationLayer*>(object.get())) {
      int64_t largest = 0;
      for (const auto& [time, frame] : animation->GetFrames())
        if (frame) largest = std::max(largest, Area(*frame, Through(stretch, *frame, nullptr)));
      pixels += largest;
    } else if (dynamic_cast<const ILayer*>(object.get())) {
      pixels += Area(*object, stretch);
    }
  }

  int64_t pixels = 0;
  std::set<std::string> paths;

 private:
  int64_t Area(const IDisplayObject& object, const Stretch& stretch) const {
    double width = object.GetWidth() * stretch.x;
    double height = object.GetHeight() * stretch.y;
    // Turned, each side reaches at most the diagonal of the picture stretched by the
    // larger factor of every transform.
    if (stretch.turned) width = height = std::hypot(object.GetWidth(), object.GetHeight()) * stretch.either;
    const double cutWidth = std::min(std::ceil(width), static_cast<double>(width_));
    const double cutHeight = std::min(std::ceil(height), static_cast<double>(height_));
    const int64_t area = static_cast<int64_t>(cutWidth) * static_cast<int64_t>(cutHeight);
    return stretch.varies ? (1 + kPreparedWeight) * area : area;
  }

  int32_t width_;
  int32_t height_;
  const std::set<std::string>* gamesOwn_;
};

}  // namespace

std::set<std::string> ShownPaths(CVelmora& engine) {
  AreaWalk walk(engine, nullptr);
  walk.Node(*engine.stage->root, "", Stretch());
  return walk.paths;
}

int64_t DrawnPixels(CVelmora& engine, const std::set<std::string>& gamesOwn) {
  AreaWalk walk(engine, &gamesOwn);
  walk.Node(*engine.stage->root, "", Stretch());
  return walk.pixels;
}

}  // namespace velmora::fuzz
