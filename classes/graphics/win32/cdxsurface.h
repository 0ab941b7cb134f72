// The hardware back-end's surface: its pixels live in a texture of the renderer's
// device. Rows are addressable between Lock and Unlock (through the device's shadow of
// a managed texture); a surface made with the render-target flag is a texture in the
// device's default pool that the renderer draws into, never locked, released before a
// device reset and made again, empty, after it.
//
// On a device that needs power-of-two textures the texture is larger than the surface;
// the surface's width, height and size stay those asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/graphics/csurface.h"
#include "platform/d3d9/d3d9.h"

namespace velmora {

class CDxRenderer;

class CDxSurface : public CSurface {
 public:
  explicit CDxSurface(std::shared_ptr<CDxRenderer> renderer);
  // Releases the texture and forgets the surface's device callbacks.
  ~CDxSurface() override;
  CDxSurface(const CDxSurface&) = delete;
  CDxSurface& operator=(const CDxSurface&) = delete;

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override;
  // Besides MAX_BYTES, the texture (a power of two on a device that needs one) must be
  // within the device's largest side; without a device nothing fits.
  bool CanInit(int64_t width, int64_t height, PIXEL_BITS pixelBits) const override;
  PIXEL_BITS GetPixelBits() const override { return pixelBits_; }
  int32_t GetBytesPerPixel() const override { return BytesPerPixel(pixelBits_); }
  // The locked level's pitch; 0 while not locked.
  int32_t GetPitch() const override { return lockedRect_.Pitch; }
  int64_t GetSize() const override { return int64_t{GetBytesPerPixel()} * width_ * height_; }
  void Lock() override;
  void Unlock() override;
  // Null while not locked, and for rows outside the picture.
  uint8_t* GetRow(int32_t y) override;
  // A render target is cleared by the device to the value (and stays the renderer's
  // target); other surfaces are filled through their rows while locked.
  void Fill(uint32_t value) override;
  void Clear() override { Fill(0); }

  virtual int32_t GetTextureWidth() const { return textureWidth_; }
  virtual int32_t GetTextureHeight() const { return textureHeight_; }
  platform::d3d9::Texture* GetTexture() const { return texture_; }
  platform::d3d9::Surface* GetSurface() const { return surface_; }
  bool IsRenderTarget() const { return (flags_ & FLAG_RENDER_TARGET) != 0; }
  // Releases the level and the texture.
  void Release();
  const std::string& GetLastError() const { return lastError_; }

 private:
  std::string lastError_;
  std::shared_ptr<CDxRenderer> renderer_;
  platform::d3d9::Device* device_;
  platform::d3d9::Texture* texture_ = nullptr;
  platform::d3d9::Surface* surface_ = nullptr;
  platform::d3d9::D3DCAPS9 caps_;
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;
  platform::d3d9::D3DLOCKED_RECT lockedRect_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  PIXEL_BITS pixelBits_ = PIXEL_A8R8G8B8;
  int32_t flags_ = 0;
};

}  // namespace velmora
