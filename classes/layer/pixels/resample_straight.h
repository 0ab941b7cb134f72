// The resampler's copy of rows: a walk of one source pixel per target pixel along the
// axes, from a whole-pixel start when filtering. The filter's weights at a whole-pixel
// position are 256, 1, 1 and 1, and each product is shifted down on its own, so the
// three neighbours add nothing: the target is the source's rows, with transparent
// pixels outside the bounds and alpha scaled by the mask, byte for byte as the
// definition gives them.
#pragma once

#include <cstdint>

#include "classes/layer/pixels/resample.h"

namespace velmora {

// Fills the target and returns true when the walk steps one pixel right per column
// and one down per row, starts at a whole pixel if it filters (the fraction's top eight
// bits are zero: the weights use no others), and stays clear of the wrap of its 16.16
// coordinates; returns false, writing nothing, otherwise.
bool ResampleStraight(const ResampleTarget& target, const ResampleSource& source, const ResampleWalk& walk,
                      bool filter);

}  // namespace velmora
