// The system-memory surface: rows follow each other without gaps, always addressable.
//
// Also the base of the surfaces that keep their pixels in memory someone else owns
// (the software renderer's framebuffer): those attach the memory instead of Init.
#pragma once

#include <cstdint>

#include "classes/graphics/isurface.h"

namespace velmora {

class CSurface : public ISurface {
 public:
  CSurface() = default;
  ~CSurface() override;
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override;
  // A picture from a file: within MAX_BYTES and MAX_PICTURE_SIDE, and the budget it is
  // admitted by. Init itself takes any size within MAX_BYTES (and that budget), for the
  // surfaces the engine makes itself.
  bool CanInit(int64_t width, int64_t height, PIXEL_BITS pixelBits) const override {
    return width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE && FitsMemory(width, height, pixelBits) &&
           Admits(width, height, pixelBits);
  }
  PIXEL_BITS GetPixelBits() const override { return pixelBits_; }
  int32_t GetBytesPerPixel() const override { return BytesPerPixel(pixelBits_); }
  int32_t GetPitch() const override { return GetBytesPerPixel() * width_; }
  int64_t GetSize() const override { return int64_t{GetBytesPerPixel()} * width_ * height_; }
  void Lock() override {}
  void Unlock() override {}
  uint8_t* GetRow(int32_t y) override;
  int32_t GetPixel(const IPoint& point) override;
  void Fill(uint32_t value) override;
  void Clear() override;

  int32_t GetFlags() const { return flags_; }

 protected:
  static bool FitsMemory(int64_t width, int64_t height, PIXEL_BITS pixelBits) {
    return BytesPerPixel(pixelBits) != 0 && FitsSurface(width, height, BytesPerPixel(pixelBits));
  }
  // Shows `pixels` (width x height 32-bit pixels, rows without gaps, owned by the
  // caller and alive until the next Init, Attach or Detach) as this surface's pixels.
  void AttachPixels(uint8_t* pixels, int32_t width, int32_t height);
  // Drops the pixels, owned or attached: the surface is empty again.
  void DetachPixels();

 private:
  uint8_t* pixels_ = nullptr;
  bool ownsPixels_ = false;
  bool clearedPixels_ = false;  // owned pixels from calloc, not new[]
  int32_t width_ = 0;
  int32_t height_ = 0;
  PIXEL_BITS pixelBits_ = PIXEL_A8R8G8B8;
  int32_t flags_ = 0;
};

}  // namespace velmora
