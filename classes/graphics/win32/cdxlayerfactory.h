// The hardware back-end's layer factory: image layers that draw themselves through the
// renderer's device.
#pragma once

#include <memory>
#include <utility>

#include "classes/graphics/ilayerfactory.h"
#include "classes/graphics/win32/cdxlayer.h"
#include "classes/graphics/win32/cdxrenderer.h"

namespace velmora {

class CDxLayerFactory : public ILayerFactory {
 public:
  explicit CDxLayerFactory(std::shared_ptr<CDxRenderer> renderer) : renderer_(std::move(renderer)) {}
  std::shared_ptr<ILayer> Create() override { return std::make_shared<CDxLayer>(renderer_); }

 private:
  std::shared_ptr<CDxRenderer> renderer_;
};

}  // namespace velmora
