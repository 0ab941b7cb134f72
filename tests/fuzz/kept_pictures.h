// The bytes of the distinct pictures that the layer tree of a running engine keeps: the
// pictures and masks that its layers show, on either page of each node, and the
// prepared (scaled, rotated, filtered) copies that their drawing keeps, of plain layers
// and of every frame of an animation. A small layer scaled far past the screen keeps a
// copy of the screen's size: what it shows is small, what it holds is not.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "engine/cvelmora.h"

namespace velmora::fuzz {

inline int64_t KeptPictureBytes(CVelmora& engine) {
  std::set<const ISurface*> seen;
  int64_t bytes = 0;
  const auto count = [&](const std::shared_ptr<ISurface>& surface) {
    if (surface && seen.insert(surface.get()).second) bytes += surface->GetSize();
  };
  const auto countLayer = [&](IDisplayObject* object) {
    if (auto* layer = dynamic_cast<ILayer*>(object)) {
      count(layer->GetSurface());
      count(layer->GetMask());
    }
    if (auto* drawn = dynamic_cast<CLayer*>(object)) count(drawn->GetDrawSurface());
  };
  CVelmoraLayer::NodeMap nodes;
  engine.stage->root->CollectLayers("", nodes);
  for (const auto& [path, node] : nodes) {
    for (const std::shared_ptr<IDisplayObject>& object : {node->GetDisplayObject(), node->PeekBack()}) {
      countLayer(object.get());
      if (auto* animation = dynamic_cast<CAnimationLayer*>(object.get()))
        for (const auto& [time, frame] : animation->GetFrames()) countLayer(frame.get());
    }
  }
  return bytes;
}

}  // namespace velmora::fuzz
