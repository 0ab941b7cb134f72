// The software renderer: the fallback of the renderer chain.
//
// It is at the same time a 32-bit memory surface of the window's client size, into
// which the software layers compose the frame, and a renderer whose RenderEnd shows
// that picture in the window. It draws no layers itself. The picture keeps the size
// the client area had at Init; a later Init makes a new one. It lives in the window's
// own surface where it can (see platform::Framebuffer), so its rows move when that
// surface is remade.
#pragma once

#include <memory>

#include "classes/geometry/interfaces.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/igraphicrenderer.h"
#include "platform/framebuffer/framebuffer.h"

namespace velmora {

class CGdiRenderer : public CSurface, public IGraphicRenderer {
 public:
  CGdiRenderer();
  ~CGdiRenderer() override;

  // Makes a framebuffer of the window's client size. True (failure, and no pixels)
  // when the window is no live window, its client area is empty or too large, or the
  // memory cannot be had.
  bool Init(platform::WindowHandle window) override;
  using CSurface::Init;
  void RenderStart() override {}
  // Shows the frame (Present).
  void RenderEnd() override { Present(); }
  // Clears the renderer's own picture, whatever the render target is; also answers
  // Clear as a surface.
  void Clear() override { CSurface::Clear(); }
  int32_t GetWidth() const override { return CSurface::GetWidth(); }
  int32_t GetHeight() const override { return CSurface::GetHeight(); }
  ISurface* GetRenderTarget() override { return renderTarget_; }
  // Null makes the renderer's own picture the target again.
  void SetRenderTarget(ISurface* target) override { renderTarget_ = target ? target : this; }
  // Re-initialises the destination to the picture's size without alpha and copies the
  // picture into it.
  void Capture(ISurface* destination) override;

  // Shows the block of the picture that the two clips leave (each relative to the
  // picture) at its own place in the window. True when the clips leave nothing.
  virtual bool BltRect(const IRect& destinationClip, const IRect& sourceClip);
  // Shows the whole picture at the top-left corner of the window.
  virtual void Present();
  // The framebuffer behind the picture; null before a successful Init.
  virtual platform::Framebuffer* GetFramebuffer() { return framebuffer_.get(); }

 private:
  void Release();
  // Points the surface's rows at the framebuffer's pixels, wherever they are now.
  void AttachFramebuffer();

  platform::WindowHandle window_ = nullptr;
  std::unique_ptr<platform::Framebuffer> framebuffer_;
  ISurface* renderTarget_;
};

}  // namespace velmora
