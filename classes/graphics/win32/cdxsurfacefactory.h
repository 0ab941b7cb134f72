// The hardware back-end's surface factory: surfaces whose pixels live in textures of
// the renderer's device.
#pragma once

#include <memory>
#include <utility>

#include "classes/graphics/isurfacefactory.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"

namespace velmora {

class CDxSurfaceFactory : public ISurfaceFactory {
 public:
  explicit CDxSurfaceFactory(std::shared_ptr<CDxRenderer> renderer) : renderer_(std::move(renderer)) {}
  std::shared_ptr<ISurface> Create() override { return std::make_shared<CDxSurface>(renderer_); }

 private:
  std::shared_ptr<CDxRenderer> renderer_;
};

}  // namespace velmora
