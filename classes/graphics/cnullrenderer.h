// A renderer without a window: it presents nothing and only owns a render target, so
// that software layers can compose into any surface off screen (the layer-editing
// blend draws a layer into an image this way).
//
// It is a surface as well; its own pixels stay empty unless somebody initialises
// them, and its width and height are that surface's.
#pragma once

#include "classes/graphics/csurface.h"
#include "classes/graphics/igraphicrenderer.h"

namespace velmora {

class CNullRenderer : public CSurface, public IGraphicRenderer {
 public:
  bool Init(platform::WindowHandle) override { return false; }
  using CSurface::Init;
  void RenderStart() override {}
  void RenderEnd() override {}
  // Clears the render target, if one is set; also answers Clear as a surface.
  void Clear() override {
    if (renderTarget_) renderTarget_->Clear();
  }
  int32_t GetWidth() const override { return CSurface::GetWidth(); }
  int32_t GetHeight() const override { return CSurface::GetHeight(); }
  ISurface* GetRenderTarget() override { return renderTarget_; }
  void SetRenderTarget(ISurface* target) override { renderTarget_ = target; }
  // Leaves the destination as it is.
  void Capture(ISurface*) override {}

 private:
  ISurface* renderTarget_ = nullptr;
};

}  // namespace velmora
