// The pictures of a screen transition: the rule wipe's mask, written every frame from
// the greyscale rule image, and the tiling that fills a screen-sized surface from a
// smaller picture (rule images, the side picture).
#pragma once

#include <cstdint>

#include "classes/graphics/isurface.h"

namespace velmora {

// Each mask pixel from the rule pixel J at its place, with L = level and V = vague:
// 255 where J <= L - V, 0 where J >= L + V, and floor((L + V - J) * 256 / (2V)) in
// between, so dark rule pixels show the next screen first and V softens the edge. An
// 8-bit mask takes the value as its byte, a 32-bit one as the alpha byte only; other
// formats are left alone. Rows and columns beyond the rule image are left alone.
void WriteRuleMask(ISurface& mask, ISurface& rule, int32_t level, int32_t vague);

// The mask value of one rule level (the formula above).
uint8_t RuleMaskValue(int32_t rule, int32_t level, int32_t vague);

// Fills every row of `destination` with the bytes of source row (y modulo the source
// height), repeated across the row and cut at its end. Both are expected to have the
// same pixel format; an empty source leaves the destination alone.
void TileSurface(ISurface* destination, ISurface* source);

}  // namespace velmora
