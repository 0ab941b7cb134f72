// Memory surfaces that weigh what a reader asks of them: every Init's byte count is
// added up, and a request that would take the total past a limit is refused before
// anything is allocated. Tests and fuzz targets judge an image reader's memory by what
// it asks for, so that a reader that would allocate a gigabyte fails at once instead of
// after the allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "classes/graphics/csurface.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora::test {

class WeighingSurfaceFactory : public ISurfaceFactory {
 public:
  // `limit`: the bytes all the surfaces of this factory may ask for together.
  explicit WeighingSurfaceFactory(double limit) : scale_(std::make_shared<Scale>()) { scale_->limit = limit; }

  std::shared_ptr<ISurface> Create() override { return std::make_shared<WeighedSurface>(scale_); }

  // Bytes asked for by every Init, refused ones included.
  double Asked() const { return scale_->asked; }
  // The largest single request.
  double Largest() const { return scale_->largest; }
  // Whether some request passed the limit (and was refused).
  bool Refused() const { return scale_->refused; }

 private:
  struct Scale {
    double limit = 0;
    double asked = 0;
    double largest = 0;
    bool refused = false;
  };

  class WeighedSurface : public CSurface {
   public:
    explicit WeighedSurface(std::shared_ptr<Scale> scale) : scale_(std::move(scale)) {}
    bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override {
      // In floating point: the sizes a damaged file claims overflow any integer product.
      const double bytes = width > 0 && height > 0 ? double(width) * height * BytesPerPixel(pixelBits) : 0;
      scale_->asked += bytes;
      if (bytes > scale_->largest) scale_->largest = bytes;
      if (scale_->asked > scale_->limit) {
        scale_->refused = true;
        CSurface::Init(0, 0, pixelBits, flags);
        return true;
      }
      return CSurface::Init(width, height, pixelBits, flags);
    }

   private:
    std::shared_ptr<Scale> scale_;
  };

  std::shared_ptr<Scale> scale_;
};

}  // namespace velmora::test
