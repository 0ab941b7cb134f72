// The software back-end's surface factory: memory surfaces.
#pragma once

#include "classes/graphics/csurface.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora {

class CSurfaceFactory : public ISurfaceFactory {
 public:
  std::shared_ptr<ISurface> Create() override { return std::make_shared<CSurface>(); }
};

}  // namespace velmora
