#include "classes/font/cfont.h"

namespace velmora {

void CFont::MakeBlank(int32_t width, CGlyph& glyph) const {
  glyph = CGlyph();
  glyph.cellWidth = width;
  glyph.cellHeight = size_;
}

}  // namespace velmora
