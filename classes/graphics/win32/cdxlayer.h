// The hardware back-end's image layer: a software layer whose drawing is replaced by
// one textured quad drawn through the renderer's device, with the layer's matrix,
// opacity, blend mode, clip and mask. Everything else (properties, events, hit tests,
// dragging) is the software layer's.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/layer/clayer.h"
#include "platform/d3d9/d3d9.h"

namespace velmora {

class CDxRenderer;

class CDxLayer : public CLayer {
 public:
  explicit CDxLayer(std::shared_ptr<CDxRenderer> renderer);

  // Also takes 32-bit masks (their alpha masks the picture).
  void SetMask(std::shared_ptr<ISurface> mask) override;
  // Nothing to prepare: the device transforms the picture itself.
  void PrepareDrawSurface(const CMatrix2D& world, int32_t dirty, bool filter) override;
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;

  // Vertices get z 0 while set, else 1; without a depth buffer nothing shows the
  // difference.
  virtual bool GetZeroDepth() const { return zeroDepth_; }
  virtual void SetZeroDepth(bool zeroDepth) { zeroDepth_ = zeroDepth; }

  // Pre-transformed vertices of the two layouts.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float tu, tv;
  };
  struct MaskedVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float tu1, tv1, tu2, tv2;
  };

 protected:
  CDxLayer(const CDxLayer&) = default;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  // Rewrites the alpha of a 32-bit picture for the colour key: 0 where the colour is
  // the key, 255 elsewhere.
  void ApplyColorKey(ISurface& surface);
  // The pixels of the render target that the quad drawn last covers, as far as its box
  // goes: what filling it costs (classes/layer/drawingstop.h).
  int64_t FilledPixels() const;

  std::shared_ptr<CDxRenderer> dxRenderer_;
  platform::d3d9::Device* device_;
  Vertex quad_[4];
  MaskedVertex maskedQuad_[4];
  bool zeroDepth_ = true;
};

}  // namespace velmora
