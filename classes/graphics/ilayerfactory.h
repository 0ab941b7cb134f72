// Makes the image layers of one back-end: layers made for the software back-end
// compose in memory, those of a hardware back-end draw themselves through its device.
#pragma once

#include <memory>

#include "classes/layer/ilayer.h"

namespace velmora {

class ILayerFactory {
 public:
  virtual ~ILayerFactory() = default;
  // A new image layer without a surface, owned by the returned pointer alone.
  virtual std::shared_ptr<ILayer> Create() = 0;
};

}  // namespace velmora
