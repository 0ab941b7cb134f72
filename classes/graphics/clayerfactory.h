// The software back-end's layer factory: software layers that compose into the render
// target of the renderer they are given.
#pragma once

#include <memory>
#include <utility>

#include "classes/graphics/igraphicrenderer.h"
#include "classes/graphics/ilayerfactory.h"

namespace velmora {

class CLayerFactory : public ILayerFactory {
 public:
  explicit CLayerFactory(std::shared_ptr<IGraphicRenderer> renderer) : renderer_(std::move(renderer)) {}
  std::shared_ptr<ILayer> Create() override;

 private:
  std::shared_ptr<IGraphicRenderer> renderer_;
};

}  // namespace velmora
