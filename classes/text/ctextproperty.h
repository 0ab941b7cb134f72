// The look of the text a message layer writes next: the text area inside the layer,
// the transform and opacity of the whole text and of each character, faces and sizes,
// spacing and kerning, colours, alignment, style bits and writing direction.
//
// A plain value: the text layer keeps one current record (CTextLayer::CProperty) and
// lays out every new block with it; CFontProperty is the same record stored in save
// data.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct CTextProperty {
  enum ALIGN { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_EQUALIZE = 3 };
  enum STYLE_BIT {
    STYLE_SINGLE = 0x01,
    STYLE_SHADOW = 0x02,
    STYLE_OUTLINE = 0x04,
    STYLE_BOLD = 0x08,
    STYLE_ITALIC = 0x10,
    STYLE_UNDERLINE = 0x20,
    STYLE_STRIKEOUT = 0x40,
  };

  // The text area, in the layer's coordinates.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 640;
  int32_t height = 480;
  // The point of the text area that the whole text scales and turns about; worked out
  // from the text's extent while anchorcenter is set.
  int32_t entireanchorx = 0;
  int32_t entireanchory = 0;
  bool anchorcenter = true;
  int32_t entirealpha = 255;
  int32_t entirexscale = 0x10000;  // 16.16 fixed point
  int32_t entireyscale = 0x10000;
  int32_t entirerotate = 0;  // degrees
  int32_t layermode = 0;     // blend mode of the glyphs: 0 normal, 1 add, 2 multiply, 4 screen
  bool visible = true;
  // Each character's own opacity, scales and rotation about its centre.
  int32_t alpha = 255;
  int32_t xscale = 0x10000;
  int32_t yscale = 0x10000;
  int32_t rotate = 0;
  std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // MS Gothic in Shift_JIS
  std::string rubyface = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
  uint8_t size = 24;  // pixels
  uint8_t rubysize = 8;
  // Extra pixels above the ruby row, between ruby and text, and below the text.
  int32_t spacetop = 0;
  int32_t spacemiddle = 0;
  int32_t spacebottom = 0;
  // Extra advance after each character of the text and of the ruby.
  int32_t kerning = 0;
  int32_t rubykerning = 0;
  uint32_t color = 0xFFFFFF;  // 0xRRGGBB
  uint32_t shadowcolor = 0;
  uint32_t outlinecolor = 0;
  int32_t align = ALIGN_LEFT;
  int32_t style = 0;  // STYLE_BIT set
  bool vertical = false;
  // Closing punctuation may hang past the right edge instead of starting a line.
  bool hung = true;
};

}  // namespace velmora
