// A rendering back-end: begins and ends the frames drawn into one window, and says
// which surface the software layers compose into.
//
// Results of type bool are true on failure. Width and height have the same form as a
// surface's, so that a renderer that is also a surface answers both with one function.
#pragma once

#include <cstdint>

#include "classes/graphics/isurface.h"
#include "platform/window/window_types.h"

namespace velmora {

class IGraphicRenderer {
 public:
  virtual ~IGraphicRenderer() = default;

  // Prepares the output into the window.
  virtual bool Init(platform::WindowHandle window) = 0;
  virtual void RenderStart() = 0;
  // Ends the frame and shows it.
  virtual void RenderEnd() = 0;
  // Clears the output (or the render target, where the back-end says so).
  virtual void Clear() = 0;
  // The size of the output in pixels.
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // The surface drawing goes into; null stands for the screen. Not owned.
  virtual ISurface* GetRenderTarget() = 0;
  // Null draws to the screen again.
  virtual void SetRenderTarget(ISurface* target) = 0;
  // Fills the destination with the current output picture.
  virtual void Capture(ISurface* destination) = 0;
  // Waits until what was drawn so far is done: a renderer that draws when the frame is
  // presented (the hardware one queues its draws) draws it now, so that long drawing can
  // hear a request to end between its parts (classes/layer/drawingstop.h).
  virtual void FinishDrawing() {}

 protected:
  IGraphicRenderer() = default;
  IGraphicRenderer(const IGraphicRenderer&) = default;
  IGraphicRenderer& operator=(const IGraphicRenderer&) = default;
};

}  // namespace velmora
