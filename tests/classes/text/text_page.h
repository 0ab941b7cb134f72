// Message layers typeset with a pre-rendered test font whose glyphs show their own
// cell edges, drawn into a picture and compared pixel for pixel with a picture built
// from where the glyphs must stand.
//
// The font "cells" has sizes 8 and 4: a double-byte character is a square cell of the
// size, an ASCII character half as wide. Each glyph is its cell's border plus one inner
// pixel that tells which character it is, drawn in full coverage, so that a white text
// over black gives exact pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/font/cfontrenderer.h"
#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/text/clinkabletextlayer.h"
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

// Where a glyph must stand in the picture: its top-left corner. Turned, it stands a
// quarter turn clockwise (vertical writing) with its box's top-left corner there. With
// no character it is a white box of `size` x `size` (a click-wait mark).
struct PlacedGlyph {
  std::string character;
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 8;
  bool turned = false;
};

class TextPage {
 public:
  TextPage();
  virtual ~TextPage();
  TextPage(const TextPage&) = delete;
  TextPage& operator=(const TextPage&) = delete;

  // A 3 x 3 white image layer, as a click-wait mark.
  std::shared_ptr<ILayer> MakeMark();
  // A new message layer over the test font in the small test property: text size 8,
  // ruby 4, 1 pixel above and between the rows, 2 below, kerning 1; the text area at
  // (2, 3), `width` x `height`.
  std::shared_ptr<CLinkableTextLayer> MakeLayer(int32_t width, int32_t height);
  // Draws the layer into a black picture of the size given.
  std::shared_ptr<CSurface> DrawLayer(CTextLayer& layer, int32_t width, int32_t height);
  // A black picture with the glyphs drawn in white (254 after the normal blend) where
  // they must stand.
  std::shared_ptr<CSurface> ExpectedPicture(const std::vector<PlacedGlyph>& glyphs, int32_t width,
                                            int32_t height);
  // The layer drawn must equal the expected picture pixel for pixel; on failure both
  // and a difference picture are written into the test's output folder.
  void ExpectPage(CTextLayer& layer, const std::vector<PlacedGlyph>& glyphs, int32_t width, int32_t height);

 protected:
  std::string face_;
  TempDir dir_;
  CFileFactory files_;
  CGraphicLoaders loaders_;
  CSurfaceFactory surfaces_;
  std::shared_ptr<CNullRenderer> renderer_ = std::make_shared<CNullRenderer>();
  CLayerFactory layers_{renderer_};
};

class TextPageTest : public ::testing::Test, public TextPage {};

}  // namespace velmora::test
