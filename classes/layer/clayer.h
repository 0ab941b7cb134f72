// The software image layer.
//
// Holds only what the engine needs so far: the properties, the renderer it is made
// for, its picture and the event handlers. It draws nothing and has no input pass of
// its own; OnEvent is what that pass calls. The layers subsystem replaces it.
#pragma once

#include <array>
#include <memory>
#include <utility>

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"

namespace velmora {

class IGraphicRenderer;

class CLayer : public ILayer, public CDisplayObject {
 public:
  // The renderer whose render target the layer composes into; may be empty.
  explicit CLayer(std::shared_ptr<IGraphicRenderer> renderer = nullptr) : renderer_(std::move(renderer)) {}

  std::shared_ptr<IGraphicRenderer> GetRenderer() const { return renderer_; }
  std::shared_ptr<ISurface> GetSurface() const override { return surface_; }
  void SetSurface(std::shared_ptr<ISurface> surface) override { surface_ = std::move(surface); }
  void SetHandler(EVENT_TYPE type, Handler handler) override {
    if (type >= 0 && type < EVENT_TYPE_COUNT) handlers_[type] = std::move(handler);
  }
  bool HasHandler(EVENT_TYPE type) const { return type >= 0 && type < EVENT_TYPE_COUNT && handlers_[type]; }
  // The event happened on this layer: its handler runs, if it has one. A copy runs, so
  // that a handler may replace itself.
  void OnEvent(EVENT_TYPE type) {
    if (!HasHandler(type)) return;
    Handler handler = handlers_[type];
    handler();
  }

 private:
  std::shared_ptr<IGraphicRenderer> renderer_;
  std::shared_ptr<ISurface> surface_;
  std::array<Handler, EVENT_TYPE_COUNT> handlers_;
};

}  // namespace velmora
