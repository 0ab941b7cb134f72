#include "tests/classes/text/text_page.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "classes/font/crenderedfont.h"
#include "classes/geometry/cpoint.h"
#include "classes/graphics/cpng.h"
#include "tests/support/image_writers.h"
#include "tests/support/rft_writer.h"

namespace velmora::test {
namespace {

// Every code the tests print: ASCII and the double-byte characters above.
std::vector<uint16_t> FontCodes() {
  std::vector<uint16_t> codes;
  for (uint16_t c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
  for (const std::string* s : {&kA, &kI, &kU, &kE, &kO, &kKa, &kKi, &kKu, &kKe, &kKo, &kJi, &kNa, &kN, &kKan,
                               &kZi, &kMaru, &kOpen, &kClose}) {
    codes.push_back(CodeOf(*s));
  }
  return codes;
}

std::string FontFile(int32_t size) {
  RftFont font;
  font.magic = "rft1";
  for (const uint16_t code : FontCodes()) {
    PngPicture picture;
    picture.width = CellWidth(code, size);
    picture.height = size;
    picture.colourType = 0;
    picture.rows = CellGlyph(code, picture.width, picture.height);
    const Bytes png = WritePng(picture);
    font.entries[code] = std::string(png.begin(), png.end());
  }
  return BuildRft(font);
}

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

std::shared_ptr<CSurface> BlackPicture(int32_t width, int32_t height) {
  auto picture = std::make_shared<CSurface>();
  EXPECT_FALSE(picture->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0));
  picture->Fill(0xFF000000);
  return picture;
}

}  // namespace

uint16_t CodeOf(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  return bytes[0] >= 0x81 ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : bytes[0];
}

int32_t CellWidth(uint16_t code, int32_t size) {
  return code > 0xFF ? size : size / 2;
}

std::vector<uint8_t> CellGlyph(uint16_t code, int32_t width, int32_t height) {
  std::vector<uint8_t> coverage(static_cast<size_t>(width * height), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
        coverage[static_cast<size_t>(y * width + x)] = 255;
    }
  }
  const int32_t innerWidth = width - 2;
  const int32_t innerHeight = height - 2;
  if (innerWidth > 0 && innerHeight > 0) {
    const int32_t mark = code % (innerWidth * innerHeight);
    coverage[static_cast<size_t>((1 + mark / innerWidth) * width + 1 + mark % innerWidth)] = 255;
  }
  return coverage;
}

TextPage::TextPage() : loaders_(&files_) {
  loaders_.AddLoader(std::make_unique<CPng>());
  dir_.Write("cells_8.rft", FontFile(8));
  dir_.Write("cells_4.rft", FontFile(4));
  face_ = dir_.Game("cells");
}

TextPage::~TextPage() = default;

std::shared_ptr<ILayer> TextPage::MakeMark() {
  auto picture = std::make_shared<CSurface>();
  EXPECT_FALSE(picture->Init(3, 3, ISurface::PIXEL_A8R8G8B8, 0));
  picture->Fill(0xFFFFFFFF);
  std::shared_ptr<ILayer> mark = layers_.Create();
  mark->SetSurface(picture);
  return mark;
}

std::shared_ptr<CLinkableTextLayer> TextPage::MakeLayer(int32_t width, int32_t height) {
  std::vector<std::shared_ptr<CFont>> fonts = {std::make_shared<CRenderedFont>(&loaders_, &files_)};
  auto renderer = std::make_shared<CFontRenderer>(std::move(fonts), &surfaces_);
  auto layer = std::make_shared<CLinkableTextLayer>(std::move(renderer), &layers_, &surfaces_);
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
      layer->SetX(glyph.x + glyph.size);
      layer->SetY(glyph.y);
      layer->SetRotate(90);
      renderer_->SetRenderTarget(picture.get());
      layer->Draw(CMatrix2D(), 255);
      renderer_->SetRenderTarget(nullptr);
      continue;
    }
    for (int32_t y = 0; y < glyph.size; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t px = glyph.x + x;
        const int32_t py = glyph.y + y;
        if (px < 0 || py < 0 || px >= width || py >= height || !coverage[static_cast<size_t>(y * w + x)])
          continue;
        // The normal blend of an opaque white pixel over black: 0 + ((255 - 0) * 255 >> 8).
        uint8_t* pixel = picture->GetRow(py) + px * 4;
        pixel[0] = pixel[1] = pixel[2] = 254;
      }
    }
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
      const uint32_t a = static_cast<uint32_t>(actual->GetPixel(CPoint(x, y))) & 0xFFFFFF;
      const uint32_t e = static_cast<uint32_t>(expected->GetPixel(CPoint(x, y))) & 0xFFFFFF;
      if (a == e) continue;
      if (different++ == 0)
        first << std::hex << "first at (" << std::dec << x << ", " << y << "): " << std::hex << a
              << " instead of " << e;
      difference->GetRow(y)[x * 4 + 2] = 255;  // red where they differ
    }
  }
  if (different == 0) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string base = std::string("picture-failures/") + test->test_suite_name() + "." + test->name();
  std::filesystem::create_directories("picture-failures");
  WritePicture(base + ".actual.png", *actual);
  WritePicture(base + ".expected.png", *expected);
  WritePicture(base + ".difference.png", *difference);
  // Small pages also go into the log, actual beside expected.
  std::ostringstream art;
  for (int32_t y = 0; y < height; ++y) {
    for (CSurface* picture : {actual.get(), expected.get()}) {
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
