#include "classes/graphics/csurface.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace velmora {

CSurface::~CSurface() {
  DetachPixels();
}

bool CSurface::Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) {
  DetachPixels();
  flags_ = flags;
  // Asked before multiplying: width x height x 4 of two sides near INT32_MAX does not
  // fit even 64 bits, and a wrapped product would pass for a small picture.
  if (!FitsMemory(width, height, pixelBits) || !Admits(width, height, pixelBits)) return true;
  const int64_t bytes = int64_t{BytesPerPixel(pixelBits)} * width * height;
  if (bytes > 0) {
    // Cleared memory new to the process comes as untouched pages, which cost nothing
    // until drawn on.
    clearedPixels_ = (flags & FLAG_CLEARED) != 0;
    pixels_ = clearedPixels_ ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1))
                             : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    if (!pixels_) return true;
    ownsPixels_ = true;
  }
  width_ = width;
  height_ = height;
  pixelBits_ = pixelBits;
  return false;
}

void CSurface::AttachPixels(uint8_t* pixels, int32_t width, int32_t height) {
  DetachPixels();
  if (!pixels || width <= 0 || height <= 0) return;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  pixelBits_ = PIXEL_A8R8G8B8;
}

void CSurface::DetachPixels() {
  if (ownsPixels_ && clearedPixels_)
    std::free(pixels_);
  else if (ownsPixels_)
    delete[] pixels_;
  pixels_ = nullptr;
  clearedPixels_ = false;
  ownsPixels_ = false;
  width_ = 0;
  height_ = 0;
}

uint8_t* CSurface::GetRow(int32_t y) {
  if (!pixels_ || y < 0 || y >= height_) return nullptr;
  return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(GetPitch());
}

int32_t CSurface::GetPixel(const IPoint& point) {
  const int32_t x = point.GetX();
  if (x < 0 || x >= GetWidth()) return -1;
  const uint8_t* row = GetRow(point.GetY());
  if (!row) return -1;
  const int32_t bytesPerPixel = GetBytesPerPixel();
  if (bytesPerPixel == 1) return row[x];
  uint32_t value = 0;
  std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
  return static_cast<int32_t>(value);
}

void CSurface::Fill(uint32_t value) {
  uint8_t* first = GetRow(0);
  if (!first) return;
  const int32_t width = GetWidth();
  const size_t rowBytes = static_cast<size_t>(GetBytesPerPixel()) * static_cast<size_t>(width);
  if (GetBytesPerPixel() == 1) {
    std::memset(first, static_cast<uint8_t>(value), rowBytes);
  } else {
    for (int32_t x = 0; x < width; ++x) std::memcpy(first + static_cast<size_t>(x) * 4, &value, 4);
  }
  // The other rows are copies of the first: a plain layer of the largest size is a
  // quarter of a billion pixels.
  for (int32_t y = 1; y < GetHeight(); ++y) {
    if (uint8_t* row = GetRow(y)) std::memcpy(row, first, rowBytes);
  }
}

void CSurface::Clear() {
  if (!GetRow(0)) return;
  const size_t rowBytes = static_cast<size_t>(GetBytesPerPixel()) * static_cast<size_t>(GetWidth());
  for (int32_t y = 0; y < GetHeight(); ++y) {
    if (uint8_t* row = GetRow(y)) std::memset(row, 0, rowBytes);
  }
}

}  // namespace velmora
