// Painting of the engine's own controls (the text field, the run-time dialog) into a
// 32-bit picture: stands in for the system's drawing of its EDIT and BUTTON controls,
// which this platform does not have.
//
// Text is game text (the charset kind's characters) drawn with an installed font
// (platform/fonts) in its 65 coverage levels, blended over what is there. Everything
// is clipped to the clip rectangle and to the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/geometry/crect.h"
#include "classes/graphics/isurface.h"
#include "platform/fonts/system_font.h"

namespace velmora {

class CControlCanvas {
 public:
  // The surface must be 32-bit; it is locked while the canvas exists.
  CControlCanvas(ISurface& picture, int32_t charsetKind);
  ~CControlCanvas();
  CControlCanvas(const CControlCanvas&) = delete;
  CControlCanvas& operator=(const CControlCanvas&) = delete;

  // Limits drawing to the rectangle (and the picture).
  void SetClip(const CRect& clip) { clip_ = clip; }
  void ResetClip();

  // Colours are 0xRRGGBB.
  void Fill(const CRect& rect, uint32_t colour);
  // A one-pixel outline just inside the rectangle.
  void Frame(const CRect& rect, uint32_t colour);
  // Draws the text with its cell's top at `top` and its first pen position at `left`;
  // returns the pen position after it. A null font draws nothing and advances 0.
  int32_t Text(platform::NativeFont* font, const std::string& text, int32_t left, int32_t top,
               uint32_t colour);

  // The pen position after each character of the text from 0 (one entry per byte: the
  // bytes inside a character repeat the position before it).
  static std::vector<int32_t> Advances(platform::NativeFont* font, const std::string& text,
                                       int32_t charsetKind);
  // The Unicode character of the game text's character that starts at `text` and takes
  // `length` bytes; 0 for none.
  static uint32_t CodePoint(const char* text, int32_t length, int32_t charsetKind);

 private:
  void Blend(int32_t x, int32_t y, uint32_t colour, int32_t coverage);

  ISurface& picture_;
  int32_t charsetKind_;
  CRect clip_;
  std::vector<uint8_t> glyph_;
};

}  // namespace velmora
