// Message layers typeset with a pre-rendered test font whose glyphs show their own
// cell edges, drawn into a picture and compared pixel for pixel with a picture built
// from where the glyphs must stand.
//
// The font is the test font "cells" (tests/support/cells_font.h).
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
#include "tests/support/cells_font.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {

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

// Full-width characters in order on the lines of a text area 36 wide, which holds four
// to a line: from (2, 9), 9 apart across and 16 apart down.
std::vector<PlacedGlyph> FullWidthLinesOfFour(const std::vector<std::string>& characters);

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
  // (2, 3), `width` x `height`. Its links' hit areas are made by `hitAreas` when given.
  std::shared_ptr<CLinkableTextLayer> MakeLayer(int32_t width, int32_t height,
                                                ISurfaceFactory* hitAreas = nullptr);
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
