// What the text of a page keeps in memory beside the glyph pages it shows, as the pixel
// budget of a save from elsewhere weighs it (CTextLayer::SetPixelBudget): the objects of
// every line, block and character with the image layer that shows its glyph, and the copy
// of the glyph that the software renderer prepares for each character it draws.
//
// The object sizes cover what each holds on the heap in this build, with room to spare: a
// character with its image layer some 1,000 bytes, a block some 650 and a line some 260
// (PageKeepsTest measures them, with the prepared copies, on the real engine). The copy is
// the glyph's cell at the character's scales and rotation and those of its block, as the
// renderer resamples it, and never larger than the screen it is cut to. A character that
// the screen never shows gets no copy, but is weighed as if it did: the budget weighs what
// the text may keep, before it is made.
#pragma once

#include <cstdint>

#include "classes/text/ctextproperty.h"

namespace velmora {

struct TextKeeps {
  // A character with the image layer of its glyph.
  static constexpr int64_t kCharacterBytes = 1152;
  // A block (one printed unit) beside its characters.
  static constexpr int64_t kBlockBytes = 768;
  // A line beside its blocks.
  static constexpr int64_t kLineBytes = 384;

  // The bytes of the prepared copy of a glyph cell of `width` x `height` pixels, drawn
  // with the per-character and whole-text scales and rotations of `property`, cut to a
  // screen of `screenWidth` x `screenHeight` (no cut when either is 0 or less).
  static int64_t PreparedCopyBytes(int32_t width, int32_t height, const CTextProperty& property,
                                   int32_t screenWidth, int32_t screenHeight);
};

}  // namespace velmora
