// What the picture targets (jpeg_fuzz, png_fuzz, mja_fuzz) check after each decode,
// besides crashes: the work and memory of a decode stay within a small multiple of the
// picture it makes.
//
//   LimitedSurface surface;                  // stands for a texture of a small device
//   { PictureMemoryCheck memory("jpeg_fuzz");
//     jpeg.Decode(&surface, ...);
//     memory.Check(surface.MadeBytes(), 0); }
//   CheckJpegScanWork("jpeg_fuzz", bytes, size);  // after a decode that made a picture
//
// The memory a decode holds at once (counted by the address sanitizer's allocation
// hooks) is at most three times the bytes of the picture made (the surface, and a
// progressive JPEG's coefficients at two bytes a pixel at most), plus the decoders' rows
// and chunk buffers and what the target itself reads into memory. A picture the
// surface refuses must cost no decoding: a decoder that decodes first and makes the
// surface after asks for the coefficients with nothing made.
//
// The scans of a JPEG that was decoded, as libjpeg itself reads them, visit its blocks
// no more than sixteen times over.
//
// A picture larger than the surface takes is refused after its header, before anything
// of it is decoded or allocated: the reader asks CanInit first, and never asks Init for
// a picture that CanInit refuses (CheckRefusedBeforeDecoding). A device would allocate
// the texture, and the alpha picture of a JPEG is decoded before the surface is made.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "classes/graphics/csurface.h"
#include "fuzz_failure.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/jpeg_decoder_scans.h"

namespace velmora::fuzz {

// A memory surface that takes pictures up to a largest side, as a device's textures
// do: large enough for every picture a small input describes honestly, small enough
// that no accepted picture makes an input slow. It tells the bytes of the last picture
// made, and the size of a picture it was asked to make beyond what CanInit takes.
class LimitedSurface : public CSurface {
 public:
  static constexpr int64_t kLargestSide = 4096;

  bool CanInit(int64_t width, int64_t height, PIXEL_BITS pixelBits) const override {
    return width <= kLargestSide && height <= kLargestSide && CSurface::CanInit(width, height, pixelBits);
  }
  bool Init(int32_t width, int32_t height, PIXEL_BITS pixelBits, int32_t flags) override {
    made_ = 0;
    if (!CanInit(width, height, pixelBits)) {
      if (askedBeyond_.empty()) askedBeyond_ = std::to_string(width) + "x" + std::to_string(height);
      CSurface::Init(0, 0, pixelBits, flags);
      return true;
    }
    if (CSurface::Init(width, height, pixelBits, flags)) return true;
    made_ = GetSize();
    return false;
  }
  // Bytes of the picture of the last successful Init; 0 after a refused one.
  int64_t MadeBytes() const { return made_; }
  // "WxH" of the first picture asked of Init that CanInit refuses; "" when none was.
  const std::string& AskedBeyond() const { return askedBeyond_; }

 private:
  int64_t made_ = 0;
  std::string askedBeyond_;
};

// After a decode into `surface`.
inline void CheckRefusedBeforeDecoding(const char* target, const LimitedSurface& surface) {
  if (surface.AskedBeyond().empty()) return;
  FailInput(target, Found("a picture the surface cannot take was not refused before decoding",
                          "the surface was asked to make " + surface.AskedBeyond()));
}

class PictureMemoryCheck {
 public:
  // The decoders' row buffers (libjpeg's of a 64K-wide picture, libpng's), a PNG chunk
  // of 4 MiB with its texts, and the rest of the reader.
  static constexpr int64_t kFixedBytes = 20 << 20;
  static constexpr int64_t kBytesPerPictureByte = 3;

  explicit PictureMemoryCheck(const char* target) : target_(target) {}

  // `pictureBytes`: the largest picture made meanwhile; `inputBytes`: what the target or
  // the reader keeps of the input itself (an animation's frame buffers and table).
  void Check(int64_t pictureBytes, int64_t inputBytes) const {
    if (!test::AllocationMeter::Available()) return;
    const int64_t allowed = kBytesPerPictureByte * pictureBytes + kFixedBytes + inputBytes;
    const int64_t held = meter_.PeakBytes();
    if (held <= allowed) return;
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "%" PRId64 " bytes held at once for a picture of %" PRId64 " bytes (at most %" PRId64 ")",
                  held, pictureBytes, allowed);
    FailInput(target_, Found("decoding memory beyond the picture made", detail));
  }

 private:
  const char* target_;
  test::AllocationMeter meter_;
};

// For a JPEG that was decoded into a picture.
inline void CheckJpegScanWork(const char* target, const uint8_t* data, size_t size) {
  constexpr uint64_t kMaxPasses = 16;
  const test::JpegDecoderScans scans = test::CountScansAsDecoded(data, size, kMaxPasses);
  if (scans.scanBlocks <= scans.pictureBlocks * kMaxPasses) return;
  char detail[160];
  std::snprintf(detail, sizeof detail, "%d scans visit %" PRIu64 " blocks of a picture of %" PRIu64,
                scans.scans, scans.scanBlocks, scans.pictureBlocks);
  FailInput(target, Found("decoded scans beyond sixteen passes over the blocks", detail));
}

}  // namespace velmora::fuzz
