// The test font "cells": pre-rendered (.rft) in sizes 8 and 4, whose glyphs show their
// own cell edges, so that typeset text can be compared pixel for pixel with a picture
// built from where the glyphs must stand.
//
// A double-byte character is a square cell of the size, an ASCII character half as
// wide. Each glyph is its cell's border plus one inner pixel that tells which
// character it is, drawn in full coverage, so that a white text over black gives exact
// pixels (254 after the normal blend of opaque white over black).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/graphics/isurface.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {

// Characters of the test font, in Shift_JIS.
inline const std::string kA = "\x82\xa0";      // a
inline const std::string kI = "\x82\xa2";      // i
inline const std::string kU = "\x82\xa4";      // u
inline const std::string kE = "\x82\xa6";      // e
inline const std::string kO = "\x82\xa8";      // o
inline const std::string kKa = "\x82\xa9";     // ka
inline const std::string kKi = "\x82\xab";     // ki
inline const std::string kKu = "\x82\xad";     // ku
inline const std::string kKe = "\x82\xaf";     // ke
inline const std::string kKo = "\x82\xb1";     // ko
inline const std::string kJi = "\x82\xb6";     // ji
inline const std::string kNa = "\x82\xc8";     // na
inline const std::string kN = "\x82\xf1";      // n
inline const std::string kKan = "\x8a\xbf";    // the kanji kan
inline const std::string kZi = "\x8e\x9a";     // the kanji ji
inline const std::string kMaru = "\x81\x42";   // ideographic full stop: may not begin a line
inline const std::string kOpen = "\x81\x75";   // opening corner bracket: may not end a line
inline const std::string kClose = "\x81\x76";  // closing corner bracket

// The Shift_JIS code of the character at the start of `text`.
uint16_t CodeOf(const std::string& text);
// The test font's cell width of a code at a size.
int32_t CellWidth(uint16_t code, int32_t size);
// The coverage of a glyph: its border and one inner pixel chosen by the code.
std::vector<uint8_t> CellGlyph(uint16_t code, int32_t width, int32_t height);
// Writes "cells_8.rft" and "cells_4.rft" (every ASCII character and those above) into
// the folder, where the face "cells" finds them.
void WriteCellsFont(const TempDir& folder);
// Draws the glyph of `character` at a size with its top-left corner at (x, y) in white
// of `value` (254 is what the normal blend of opaque white over black gives) into a
// 32-bit picture, clipped to it; an empty character draws a full box of size x size (a
// click-wait mark).
void DrawCell(ISurface& picture, const std::string& character, int32_t x, int32_t y, int32_t size,
              uint8_t value = 254);

}  // namespace velmora::test
