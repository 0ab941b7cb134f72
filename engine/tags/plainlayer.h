// The plain-colour picture that lyc makes when its file gives no picture, as its
// width, height and color parameters describe it. Known before anything is made, so
// that the replay of a save can weigh it first.
#pragma once

#include <cstdint>

#include "classes/graphics/isurface.h"
#include "engine/cscriptblock.h"

namespace velmora {

struct PlainLayer {
  // The largest side: 16384 x 16384 32-bit pixels are what one picture may be.
  static constexpr int32_t kMaxSide = 16384;

  int32_t width = 0;
  int32_t height = 0;
  uint32_t color = 0;
  // Six hexadecimal digits make an opaque colour; any other form carries alpha.
  ISurface::PIXEL_BITS format = ISurface::PIXEL_A8R8G8B8;

  // The bytes of its pixels.
  int64_t Bytes() const { return int64_t{width} * height * 4; }
};

// Reads the plain picture of a lyc block. True when the parameters make none: one of
// width, height and color missing, a side outside 1..kMaxSide, or a colour of more
// than eight significant digits.
bool ReadPlainLayer(const CScriptBlock& block, PlainLayer& plain);

}  // namespace velmora
