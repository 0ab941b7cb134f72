// The software image layer.
//
// Holds only what the engine needs so far: the properties and the event handlers. It
// has no picture and no input pass of its own; OnEvent is what that pass calls. The
// layers subsystem replaces it.
#pragma once

#include <array>
#include <utility>

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"

namespace velmora {

class CLayer : public ILayer, public CDisplayObject {
 public:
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
  std::array<Handler, EVENT_TYPE_COUNT> handlers_;
};

}  // namespace velmora
