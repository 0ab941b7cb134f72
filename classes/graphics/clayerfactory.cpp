/*
 * Each Create makes a new CLayer that shares the renderer given at construction.
 */
#include "classes/graphics/clayerfactory.h"

#include "classes/layer/clayer.h"

namespace velmora {

std::shared_ptr<ILayer> CLayerFactory::Create() {
  return std::make_shared<CLayer>(renderer_);
}

}  // namespace velmora
