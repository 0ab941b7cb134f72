// The bytes of the distinct pictures that the layer tree of a running engine shows, on
// either page of each node, masks included: what the layers hold of the pictures made.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "classes/layer/cvelmoralayer.h"
#include "engine/cvelmora.h"

namespace velmora::test {

inline int64_t ShownPictureBytes(CVelmora& engine) {
  std::set<const ISurface*> seen;
  int64_t bytes = 0;
  CVelmoraLayer::NodeMap nodes;
  engine.stage->root->CollectLayers("", nodes);
  for (const auto& [path, node] : nodes) {
    for (const std::shared_ptr<IDisplayObject>& object : {node->GetDisplayObject(), node->PeekBack()}) {
      auto* layer = dynamic_cast<ILayer*>(object.get());
      if (!layer) continue;
      for (const std::shared_ptr<ISurface>& surface : {layer->GetSurface(), layer->GetMask()})
        if (surface && seen.insert(surface.get()).second) bytes += surface->GetSize();
    }
  }
  return bytes;
}

}  // namespace velmora::test
