// An image layer: a display object that shows a picture and reacts to the pointer.
//
// What is here is the part the engine uses before the layers subsystem arrives: one
// handler per event type, called when the event happens on the layer during the
// stage's input pass.
#pragma once

#include <functional>
#include <memory>

#include "classes/graphics/isurface.h"
#include "classes/layer/idisplayobject.h"

namespace velmora {

class ILayer : public virtual IDisplayObject {
 public:
  enum EVENT_TYPE {
    EVENT_CLICK = 0,
    EVENT_ROLLOVER = 1,
    EVENT_ROLLOUT = 2,
    EVENT_DRAGIN = 3,
    EVENT_DRAG = 4,
    EVENT_DRAGOUT = 5,
    EVENT_TYPE_COUNT = 6
  };
  using Handler = std::function<void()>;

  // Replaces the handler of the event type; an empty handler removes it.
  virtual void SetHandler(EVENT_TYPE type, Handler handler) = 0;
  // The picture the layer shows; empty until one is set.
  virtual std::shared_ptr<ISurface> GetSurface() const = 0;
  virtual void SetSurface(std::shared_ptr<ISurface> surface) = 0;
};

}  // namespace velmora
