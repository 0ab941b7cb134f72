// An image layer: a display object that shows a picture, optionally cut by an 8-bit
// mask, and reacts to the pointer.
//
// A layer reports clicks, roll-overs and roll-outs to handlers, and a draggable layer
// follows the pointer while the left button is held, reporting the drag's start, each
// step and its end. The events fire from the stage's input pass (Update). Layers are
// made by the active back-end's layer factory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "classes/graphics/isurface.h"
#include "classes/layer/idisplayobject.h"

namespace velmora {

class ILayer : public virtual IDisplayObject {
 public:
  enum EVENT_TYPE {
    EVENT_CLICK = 0,     // the left button went down over a layer that is not draggable
    EVENT_ROLLOVER = 1,  // the pointer came over the layer
    EVENT_ROLLOUT = 2,   // the pointer left the layer
    EVENT_DRAGIN = 3,    // a drag starts
    EVENT_DRAG = 4,      // each update of a drag while the button stays down
    EVENT_DRAGOUT = 5,   // the button was released: the drag ends
    EVENT_TYPE_COUNT = 6
  };
  using Handler = std::function<void()>;

  virtual std::shared_ptr<ISurface> GetSurface() const = 0;
  // The 8-bit mask, or empty.
  virtual std::shared_ptr<ISurface> GetMask() const = 0;
  // 0x00RRGGBB: the colour that blend mode 3 leaves out.
  virtual int32_t GetColorKey() const = 0;
  // The least pixel alpha that counts as a hit.
  virtual int32_t GetClickThreshold() const = 0;
  virtual bool IsDraggable() const = 0;
  // A copy of the handler; empty for a type outside the list.
  virtual Handler GetEventHandler(int32_t type) const = 0;
  // False for a type outside the list.
  virtual bool IsEventEnabled(int32_t type) const = 0;

  // Drops the mask and whatever was prepared from the old picture.
  virtual void SetSurface(std::shared_ptr<ISurface> surface) = 0;
  // Only an 8-bit mask of the picture's size over a 32-bit picture is taken; an empty
  // one removes the mask.
  virtual void SetMask(std::shared_ptr<ISurface> mask) = 0;
  virtual void SetColorKey(int32_t key) = 0;
  virtual void SetClickThreshold(int32_t threshold) = 0;
  virtual void SetDraggable(bool draggable) = 0;
  // Replaces the handler of the type (an empty one removes it); other types are
  // ignored.
  virtual void SetEventHandler(int32_t type, Handler handler) = 0;
  virtual void SetEventEnabled(int32_t type, bool enabled) = 0;
  // Begins a drag at the current pointer position (a draggable layer only).
  virtual void StartDrag() = 0;
};

}  // namespace velmora
