// The renderer chain: candidate back-ends in the order they were added, each with its
// layer and surface factory. Init makes the first candidate that initialises the
// active one; everything else is passed on to it, and does nothing (or answers 0 or
// null) while none is active.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/igraphicrenderer.h"
#include "classes/graphics/ilayerfactory.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora {

class CGraphicRenderer : public IGraphicRenderer {
 public:
  CGraphicRenderer() = default;
  ~CGraphicRenderer() override;
  CGraphicRenderer(const CGraphicRenderer&) = delete;
  CGraphicRenderer& operator=(const CGraphicRenderer&) = delete;

  // Tries the candidates from the first; true when none initialises (the active one,
  // if any, stays).
  bool Init(platform::WindowHandle window) override;
  void RenderStart() override;
  void RenderEnd() override;
  void Clear() override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  ISurface* GetRenderTarget() override;
  void SetRenderTarget(ISurface* target) override;
  void Capture(ISurface* destination) override;
  void FinishDrawing() override;

  // Appends a candidate with its factories. True when an argument is null; adding a
  // renderer that is in the chain already answers false. Either way nothing is stored
  // and the factories passed are deleted.
  virtual bool Add(std::shared_ptr<IGraphicRenderer> renderer, std::unique_ptr<ILayerFactory> layerFactory,
                   std::unique_ptr<ISurfaceFactory> surfaceFactory);
  // -1 while none is active.
  virtual int32_t GetActiveIndex() const { return active_; }
  virtual std::shared_ptr<IGraphicRenderer> GetActive() const;
  // The active candidate's factories, owned by the chain; null while none is active.
  virtual ILayerFactory* GetLayerFactory() const;
  virtual ISurfaceFactory* GetSurfaceFactory() const;

 private:
  IGraphicRenderer* Active() const;

  std::vector<std::shared_ptr<IGraphicRenderer>> renderers_;
  std::vector<std::unique_ptr<ILayerFactory>> layerFactories_;
  std::vector<std::unique_ptr<ISurfaceFactory>> surfaceFactories_;
  int32_t active_ = -1;
};

}  // namespace velmora
