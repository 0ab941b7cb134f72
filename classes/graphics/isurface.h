// A rectangle of pixels: what the image loaders fill, the layers draw and the
// renderers capture.
//
// Pixels are 8-bit coverage values or 32-bit words 0xAARRGGBB (blue, green, red,
// alpha in memory); rows run top-down. A surface of another back-end may keep its
// pixels elsewhere (a texture): its rows are addressable only between Lock and Unlock.
#pragma once

#include <cstdint>

#include "classes/geometry/interfaces.h"

namespace velmora {

class IPixelBudget;

class ISurface : public ISize {
 public:
  enum PIXEL_BITS {
    PIXEL_A8 = 0,        // one byte per pixel: an alpha, coverage or mask value
    PIXEL_X8R8G8B8 = 1,  // 32-bit colour; the top byte has no meaning
    PIXEL_A8R8G8B8 = 2   // 32-bit colour with alpha
  };
  // Init flags.
  static constexpr int32_t FLAG_RENDER_TARGET = 1;
  // The new pixels are all 0 bytes. A system-memory surface takes memory that comes
  // cleared, so that parts nothing draws on may cost no memory.
  static constexpr int32_t FLAG_CLEARED = 2;

  // The largest pixel buffer a surface takes: larger sizes fail Init instead of
  // allocating. 1 GiB holds a 16384 x 16384 32-bit picture.
  static constexpr int64_t MAX_BYTES = int64_t{1} << 30;
  // The longest side of a picture that the software renderer takes from an image file:
  // the largest texture side of the devices the hardware renderer runs on, so that a
  // game shows the same pictures on both renderers, and a picture a few kilobytes of
  // file claim to be 65536 pixels wide costs no decoding on either.
  static constexpr int64_t MAX_PICTURE_SIDE = 16384;

  ~ISurface() override = default;

  // Drops the previous pixels and makes width x height new ones, of undefined content
  // unless FLAG_CLEARED is given.
  // True on failure: an unknown format, a negative or too large size, no memory; the
  // surface is then empty (0 x 0, no rows).
  virtual bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) = 0;
  // Whether a picture of the size and format may become this surface, as far as the
  // limits known before allocating tell: MAX_BYTES, and the largest side the back-end
  // draws a picture with (the device's largest texture side, or MAX_PICTURE_SIDE in
  // memory). Image readers ask after a file's header and before they decode, so that a
  // picture this surface cannot hold costs no decoding.
  virtual bool CanInit(int64_t width, int64_t height, PIXEL_BITS pixelBits) const = 0;
  virtual PIXEL_BITS GetPixelBits() const = 0;
  // 1 for PIXEL_A8, 4 otherwise.
  virtual int32_t GetBytesPerPixel() const = 0;
  // Bytes from one row to the next.
  virtual int32_t GetPitch() const = 0;
  // Bytes of all pixels: bytes per pixel x width x height.
  virtual int64_t GetSize() const = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The first byte of row y; null when y is outside the picture or the pixels are not
  // addressable.
  virtual uint8_t* GetRow(int32_t y) = 0;
  // The pixel at the point (the byte for PIXEL_A8, the 0xAARRGGBB word otherwise);
  // -1 when the point is outside the picture or its row is not addressable.
  virtual int32_t GetPixel(const IPoint& point) = 0;
  // Every pixel takes the value (its low byte on an 8-bit surface).
  virtual void Fill(uint32_t value) = 0;
  // Every byte of every pixel becomes 0.
  virtual void Clear() = 0;

  // While set (not owned), a picture that `budget` has no room for is refused as one
  // past the limits is: CanInit answers false and Init fails, before anything is
  // allocated, so that an image reader decodes nothing of it. Whoever decodes a picture
  // within a budget sets it for that decode.
  void SetAdmission(IPixelBudget* budget) { admission_ = budget; }

 protected:
  ISurface() = default;
  ISurface(const ISurface&) = default;
  ISurface& operator=(const ISurface&) = default;

  // Whether the budget set by SetAdmission, if any, has room for the picture.
  bool Admits(int64_t width, int64_t height, PIXEL_BITS pixelBits) const;

 private:
  IPixelBudget* admission_ = nullptr;
};

// Whether a picture of the size fits a surface of MAX_BYTES: image readers ask before
// they allocate anything for the picture that a header claims.
inline bool FitsSurface(int64_t width, int64_t height, int32_t bytesPerPixel) {
  if (width < 0 || height < 0 || bytesPerPixel < 1) return false;
  if (width > ISurface::MAX_BYTES || height > ISurface::MAX_BYTES) return false;
  return width * height <= ISurface::MAX_BYTES / bytesPerPixel;
}

// Bytes per pixel of a format; 0 for a value that is no format.
inline int32_t BytesPerPixel(int32_t pixelBits) {
  switch (pixelBits) {
    case ISurface::PIXEL_A8:
      return 1;
    case ISurface::PIXEL_X8R8G8B8:
    case ISurface::PIXEL_A8R8G8B8:
      return 4;
    default:
      return 0;
  }
}

}  // namespace velmora
