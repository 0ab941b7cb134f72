// A renderer whose screen is a picture in memory that is never shown: the stage's
// stand-in when no renderer of the chain starts, so that drawing, transitions and
// screenshots still work (and can be checked) without a window.
#pragma once

#include <cstdint>

#include "classes/graphics/cnullrenderer.h"

namespace velmora {

class COffscreenRenderer : public CNullRenderer {
 public:
  // A black picture of the size; true when it cannot be had.
  bool Start(int32_t width, int32_t height);
  void Clear() override;
  ISurface* GetRenderTarget() override;
  // Null makes the picture itself the target again.
  void SetRenderTarget(ISurface* target) override { target_ = target; }
  // Re-initialises the destination to the picture's size without alpha and copies it.
  void Capture(ISurface* destination) override;

 private:
  ISurface* target_ = nullptr;
};

}  // namespace velmora
