// Clipping and copying a block of 32-bit pixels between two surfaces.
//
// The source and destination rectangles place both surfaces in one coordinate space;
// the block copied is their overlap, further cut by an optional clip per side, given
// relative to the origin of its own rectangle.
#pragma once

#include <cstdint>

#include "classes/geometry/interfaces.h"
#include "classes/graphics/isurface.h"

namespace velmora {

class CBlitRect {
 public:
  CBlitRect(const IRect& source, const IRect& destination, const IRect* sourceClip,
            const IRect* destinationClip);

  // The block has at least one pixel.
  bool IsValid() const { return valid; }

  int32_t srcX = 0;  // first pixel read, in the source surface
  int32_t srcY = 0;
  int32_t dstX = 0;  // first pixel written, in the destination surface
  int32_t dstY = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool valid = false;
};

// Copies the block of a valid blit from one 32-bit surface to the other, locking
// both. True (nothing copied) when the blit is invalid, a surface is not 32-bit, or the
// block does not lie inside both surfaces.
bool CopySurfaceRect(ISurface* destination, ISurface* source, const CBlitRect& blit);

}  // namespace velmora
