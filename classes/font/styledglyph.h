// Draws one glyph with its shadow, outline, underline and strikeout into a cell of
// 32-bit pixels (blue, green, red, alpha). The arithmetic is integer and exact: the
// same glyph and style give the same bytes on every machine.
#pragma once

#include <cstdint>

#include "classes/font/cfont.h"

namespace velmora {

struct CGlyphStyle {
  bool shadow = false;
  bool outline = false;
  bool underline = false;
  bool strikeout = false;
  bool monochrome = false;  // the bitmap has 1 bit per pixel, most significant first
  uint32_t textColour = 0;  // 0x00RRGGBB
  uint32_t shadowColour = 0;
  uint32_t outlineColour = 0;
  // Lines: first row from the top of the font's cell, and thickness.
  int32_t underscorePosition = 0;
  int32_t underscoreSize = 0;
  int32_t strikeoutPosition = 0;
  int32_t strikeoutSize = 0;
};

// The cell a glyph needs: the font's cell plus 1 pixel for a shadow and 2 for an outline.
int32_t StyledCellWidth(const CFont::CGlyph& glyph, const CGlyphStyle& style);
int32_t StyledCellHeight(const CFont::CGlyph& glyph, const CGlyphStyle& style);

// Whether the glyph's bitmap lies inside its cell with a readable layout (the fonts
// promise it; a glyph that breaks the promise is not drawn).
bool IsDrawableGlyph(const CFont::CGlyph& glyph, bool monochrome);

// Draws into a cell of StyledCellWidth x StyledCellHeight pixels whose rows are
// `rows` (each 4 bytes per pixel) and whose pixels are all 0: shadow, outline, glyph,
// then the lines in the text colour.
void DrawStyledGlyph(const CFont::CGlyph& glyph, const CGlyphStyle& style, uint8_t* const* rows);

}  // namespace velmora
