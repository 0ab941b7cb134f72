// JPEG pictures through libjpeg, optionally with a second, grey JPEG that carries the
// alpha of the first.
//
// Colour pictures load as 32-bit surfaces (with alpha when an alpha picture is
// given, else with a fourth byte of 255), grey ones as 8-bit surfaces. Decoding uses
// the fast integer transform and no fancy upsampling.
//
// A picture is refused from its header, before anything of it or of its alpha picture
// is decoded, when the surface cannot take it (ISurface::CanInit), its data cannot code
// its blocks, or its scans would pass over its blocks more than a few times over; the
// decoder then asks no more memory than a small multiple of the surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/filebytes.h"
#include "classes/graphics/igraphicloader.h"

namespace velmora {

class CJpg : public IGraphicLoader {
 public:
  void GetExtensions(std::vector<std::string>& extensions) const override;
  // Reads the rest of the file into memory and decodes it without alpha.
  bool Load(ISurface* surface, CFile* file) override;
  bool IsOwnFormat(CFile* file) override { return FileStartsWith(file, "\xFF\xD8", 2); }
  void SetStopCheck(StopCheck stopRequested) override { stopRequested_ = std::move(stopRequested); }
  // Decodes `size` bytes of JPEG; with `alpha`, the alpha JPEG (one component, the
  // same width and height) fills the fourth byte of every pixel. True on failure,
  // also for data that ends before the picture does.
  virtual bool Decode(ISurface* surface, const uint8_t* data, size_t size, const uint8_t* alpha = nullptr,
                      size_t alphaSize = 0);

 private:
  std::vector<uint8_t> fileBytes_;  // kept between loads
  std::vector<uint8_t> alphaPlane_;
  StopCheck stopRequested_;
};

}  // namespace velmora
