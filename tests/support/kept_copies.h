// The bytes of the copies that the software drawing of a running engine's layer tree
// holds now: every prepared image that is not a layer's picture itself, on either page
// of each node, an animation's frames included, each once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "engine/cvelmora.h"

namespace velmora::test {

inline int64_t HeldCopyBytes(CVelmora& engine) {
  std::set<const ISurface*> seen;
  int64_t bytes = 0;
  const auto count = [&seen, &bytes](const IDisplayObject* object) {
    auto* layer = dynamic_cast<const CLayer*>(object);
    if (!layer) return;
    const std::shared_ptr<ISurface> copy = layer->GetDrawSurface();
    if (copy && copy != layer->GetSurface() && seen.insert(copy.get()).second) bytes += copy->GetSize();
  };
  CVelmoraLayer::NodeMap nodes;
  engine.stage->root->CollectLayers("", nodes);
  for (const auto& [path, node] : nodes) {
    auto* held = dynamic_cast<CVelmoraLayer*>(node.get());
    if (!held) continue;
    for (const std::shared_ptr<IDisplayObject>& object : {held->PeekFront(), held->PeekBack()}) {
      count(object.get());
      if (auto* animation = dynamic_cast<const CAnimationLayer*>(object.get()))
        for (const auto& [time, frame] : animation->GetFrames()) count(frame.get());
    }
  }
  return bytes;
}

}  // namespace velmora::test
