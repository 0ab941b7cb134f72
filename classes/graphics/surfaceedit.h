// Pixel edits of a whole picture in place, and private copies of pictures.
//
// The edits work byte by byte on the locked rows. A 32-bit pixel is blue, green, red
// and alpha in memory and pairs with a colour 0xAARRGGBB; an 8-bit pixel is an alpha
// value and pairs with the colour's alpha byte, so that only the edits that touch
// alpha change it. A picture of a gigabyte takes a tenth of a second and more: given a
// stop, an edit or a copy asks it between rows (RowStop), and ends there when told.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/graphics/isurface.h"
#include "classes/graphics/isurfacefactory.h"
#include "classes/graphics/rowstop.h"

namespace velmora {

enum class PixelEdit {
  kNegative,  // blue, green and red become 255 minus themselves; alpha stays
  kAdd,       // each byte gains the colour's byte, saturating at 255
  kMultiply,  // blue, green and red become value x colour byte >> 8; alpha stays
};

// True when the picture's rows cannot be addressed (nothing is changed then). Stopped,
// the rows before the stop are edited and the rest are not.
bool EditPixels(ISurface& surface, PixelEdit edit, uint32_t colour, RowStop* stop = nullptr);

// A new surface of the factory with the size, format and pixels of `source`; empty
// when the source's rows cannot be addressed, the copy cannot be made, or it stopped.
std::shared_ptr<ISurface> CopySurface(ISurfaceFactory& factory, ISurface& source, RowStop* stop = nullptr);

}  // namespace velmora
