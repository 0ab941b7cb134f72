// Makes the surfaces of one back-end: code outside the graphics back-ends never names
// a surface class, it asks the active back-end's factory.
#pragma once

#include <memory>

#include "classes/graphics/isurface.h"

namespace velmora {

class ISurfaceFactory {
 public:
  virtual ~ISurfaceFactory() = default;
  // A new, empty surface (0 x 0, no pixels), owned by the returned pointer alone.
  virtual std::shared_ptr<ISurface> Create() = 0;
};

}  // namespace velmora
