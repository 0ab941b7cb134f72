/*
 * Builds message layers over the test cell font and checks what they draw pixel by pixel. The
 * constructor registers a PNG loader, writes the cells font into the temporary directory and keeps
 * its face name, which MakeLayer sets as both the text and the ruby face of each new layer.
 * ExpectPage draws the layer through DrawLayer and the expected glyphs through ExpectedPicture
 * into black pictures of one size, then compares them. On any difference it writes actual,
 * expected and difference PNGs under picture-failures and adds a failure holding the first
 * differing pixel and a text picture of both. The renderer's target is set only around each draw
 * and reset to null after it.
 */
#include "tests/classes/text/text_page.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "classes/font/crenderedfont.h"
#include "classes/geometry/cpoint.h"
#include "classes/graphics/cpng.h"
#include "tests/support/image_writers.h"

namespace velmora::test {
namespace {

// Keeps three bytes of each 32-bit pixel for a colour-type-2 (RGB) PNG, in the order byte 2, 1, 0,
// so byte 2 becomes red; the difference picture relies on this when it marks byte 2. The fourth
// byte is dropped.
void WritePicture(const std::string& path, CSurface& surface) {
  PngPicture picture;
  picture.width = surface.GetWidth();
  picture.height = surface.GetHeight();
  picture.colourType = 2;
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      picture.rows.insert(picture.rows.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]});
    }
  }
  const Bytes png = WritePng(picture);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// A failing Init is recorded as a test failure without stopping the test; the picture is still
// filled and returned. The fill's colour bits are zero, so every untouched pixel compares as
// black.
std::shared_ptr<CSurface> BlackPicture(int32_t width, int32_t height) {
  auto picture = std::make_shared<CSurface>();
  EXPECT_FALSE(picture->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
  picture->Fill(0xFF000000);
  return picture;
}

}  // namespace

std::vector<PlacedGlyph> FullWidthLinesOfFour(const std::vector<std::string>& characters) {
  std::vector<PlacedGlyph> glyphs;
  for (size_t i = 0; i < characters.size(); ++i) {
    const auto column = static_cast<int32_t>(i % 4);
    const auto line = static_cast<int32_t>(i / 4);
    glyphs.push_back({characters[i], 2 + column * 9, 9 + line * 16});
  }
  return glyphs;
}

// loaders_ takes files_ by pointer; files_ is declared before loaders_ and so is constructed
// first.
TextPage::TextPage() : loaders_(&files_) {
  loaders_.AddLoader(std::make_unique<CPng>());
  WriteCellsFont(dir_);
  face_ = dir_.Game("cells");
}

TextPage::~TextPage() = default;

// The mark is opaque white in every pixel, so it draws as a full box like an empty PlacedGlyph.
std::shared_ptr<ILayer> TextPage::MakeMark() {
  auto picture = std::make_shared<CSurface>();
  EXPECT_FALSE(picture->Init(3, 3, ISurface::PIXEL_A8R8G8B8, 0));
  picture->Fill(0xFFFFFFFF);
  std::shared_ptr<ILayer> mark = layers_.Create();
  mark->SetSurface(picture);
  return mark;
}

// Each call builds its own font and renderer, so layers share only the file, surface and layer
// factories. Without hitAreas the links' hit areas come from surfaces_.
std::shared_ptr<CLinkableTextLayer> TextPage::MakeLayer(int32_t width, int32_t height,
                                                        ISurfaceFactory* hitAreas) {
  std::vector<std::shared_ptr<CFont>> fonts = {std::make_shared<CRenderedFont>(&loaders_, &files_)};
  auto renderer = std::make_shared<CFontRenderer>(std::move(fonts), &surfaces_);
  auto layer =
      std::make_shared<CLinkableTextLayer>(std::move(renderer), &layers_, hitAreas ? hitAreas : &surfaces_);
  CTextLayer::CProperty& p = layer->GetProperty();
  p.face = p.rubyface = face_;
  p.size = 8;
  p.rubysize = 4;
  p.spacetop = 1;
  p.spacemiddle = 1;
  p.spacebottom = 2;
  p.kerning = 1;
  p.left = 2;
  p.top = 3;
  p.width = width;
  p.height = height;
  return layer;
}

// Draws with the identity matrix at full opacity, so the layer's own positions land unchanged in
// the picture.
std::shared_ptr<CSurface> TextPage::DrawLayer(CTextLayer& layer, int32_t width, int32_t height) {
  std::shared_ptr<CSurface> picture = BlackPicture(width, height);
  renderer_->SetRenderTarget(picture.get());
  layer.Draw(CMatrix2D(), 255);
  renderer_->SetRenderTarget(nullptr);
  return picture;
}

std::shared_ptr<CSurface> TextPage::ExpectedPicture(const std::vector<PlacedGlyph>& glyphs, int32_t width,
                                                    int32_t height) {
  std::shared_ptr<CSurface> picture = BlackPicture(width, height);
  for (const PlacedGlyph& glyph : glyphs) {
    // An empty character stands for a mark: a box size wide with full coverage, rather than a cell
    // glyph.
    const uint16_t code = glyph.character.empty() ? 0 : CodeOf(glyph.character);
    const int32_t w = glyph.character.empty() ? glyph.size : CellWidth(code, glyph.size);
    const std::vector<uint8_t> coverage = glyph.character.empty()
                                              ? std::vector<uint8_t>(static_cast<size_t>(w * glyph.size), 255)
                                              : CellGlyph(code, w, glyph.size);
    if (glyph.turned) {
      // Turned pictures go through the image layers' resampler, as the page's glyphs do:
      // the glyph alone, turned a quarter about its top-left corner, which then lies at
      // the box's top-right corner.
      auto image = std::make_shared<CSurface>();
      EXPECT_FALSE(image->Init(w, glyph.size, ISurface::PIXEL_A8R8G8B8, 0));
      for (int32_t y = 0; y < glyph.size; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          // White with the coverage as alpha, as the renderer draws a plain glyph.
          const uint32_t pixel =
              static_cast<uint32_t>(coverage[static_cast<size_t>(y * w + x)]) << 24 | 0xFFFFFF;
          std::memcpy(image->GetRow(y) + x * 4, &pixel, 4);
        }
      }
      std::shared_ptr<ILayer> layer = layers_.Create();
      layer->SetSurface(image);
      // The layer turns about its top-left corner, so that corner is put size to the right of the
      // box; a glyph placed at (2, 9) with size 8 puts the layer at (10, 9). The offset uses size
      // rather than w because, once turned, the glyph's height lies across.
      layer->SetX(glyph.x + glyph.size);
      layer->SetY(glyph.y);
      layer->SetRotate(90);
      renderer_->SetRenderTarget(picture.get());
      layer->Draw(CMatrix2D(), 255);
      renderer_->SetRenderTarget(nullptr);
      continue;
    }
    // Unturned glyphs are drawn straight into the picture without the resampler.
    DrawCell(*picture, glyph.character, glyph.x, glyph.y, glyph.size);
  }
  return picture;
}

void TextPage::ExpectPage(CTextLayer& layer, const std::vector<PlacedGlyph>& glyphs, int32_t width,
                          int32_t height) {
  std::shared_ptr<CSurface> actual = DrawLayer(layer, width, height);
  std::shared_ptr<CSurface> expected = ExpectedPicture(glyphs, width, height);
  int64_t different = 0;
  std::ostringstream first;
  auto difference = BlackPicture(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Only the low 24 bits are compared, so a difference in the top byte alone never counts.
      const uint32_t a = static_cast<uint32_t>(actual->GetPixel(CPoint(x, y))) & 0xFFFFFF;
      const uint32_t e = static_cast<uint32_t>(expected->GetPixel(CPoint(x, y))) & 0xFFFFFF;
      if (a == e) continue;
      // Only the first differing pixel is described: its position in decimal, the two colours in
      // hex.
      if (different++ == 0)
        first << std::hex << "first at (" << std::dec << x << ", " << y << "): " << std::hex << a
              << " instead of " << e;
      difference->GetRow(y)[x * 4 + 2] = 255;  // red where they differ
    }
  }
  if (different == 0) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The base is relative to the working directory, e.g.
  // picture-failures/CTextLayerTweensTest.ALeavingPageStaysUntilTheNextClear.
  const std::string base = std::string("picture-failures/") + test->test_suite_name() + "." + test->name();
  std::filesystem::create_directories("picture-failures");
  WritePicture(base + ".actual.png", *actual);
  WritePicture(base + ".expected.png", *expected);
  WritePicture(base + ".difference.png", *difference);
  // Small pages also go into the log, actual beside expected.
  std::ostringstream art;
  for (int32_t y = 0; y < height; ++y) {
    for (CSurface* picture : {actual.get(), expected.get()}) {
      // Any nonzero colour prints as '#', black as '.'; each row shows actual, then expected, with
      // three spaces after each.
      for (int32_t x = 0; x < width; ++x) art << ((picture->GetPixel(CPoint(x, y)) & 0xFFFFFF) ? '#' : '.');
      art << "   ";
    }
    art << "\n";
  }
  ADD_FAILURE() << different << " pixels differ, " << first.str() << "; pictures written to " << base
                << ".*.png\n"
                << art.str();
}

}  // namespace velmora::test
