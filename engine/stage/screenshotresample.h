// Scaling the captured screen into a screenshot of any size.
#pragma once

#include <cstdint>

#include "classes/graphics/isurface.h"
#include "classes/graphics/rowstop.h"

namespace velmora {

// Scales the rectangle (sx, sy, sw, sh) of a 32-bit source into the rectangle (dx,
// dy, dw, dh) of a 32-bit destination: one bilinear pass in 16.16 fixed point (one
// source pixel counts 65535 units), each channel interpolated on its own, or, for a
// reduction below one half, halving passes through temporary pictures first. Source
// pixels outside the picture read as the nearest edge pixel. Nothing happens for an
// empty rectangle. Given a stop, each pass asks it between rows and ends when told.
void ResampleScreenShot(float sx, float sy, float sw, float sh, float dx, float dy, int32_t dw, int32_t dh,
                        ISurface& source, ISurface& destination, RowStop* stop = nullptr);

}  // namespace velmora
