/*
 * Builds the "cells" test font and draws its glyphs by hand, so tests can compare typeset text
 * against an expected picture. FontFile renders every code from FontCodes with CellWidth and
 * CellGlyph into a greyscale PNG per code and packs them into an .rft file; DrawCell uses the same
 * two functions, so the drawn picture matches what the engine draws from the font.
 */
#include "tests/support/cells_font.h"

#include "tests/support/image_writers.h"
#include "tests/support/rft_writer.h"

namespace velmora::test {
namespace {

// Every code the tests print: ASCII and the double-byte characters of the header.
std::vector<uint16_t> FontCodes() {
  std::vector<uint16_t> codes;
  // The 94 printable ASCII codes, followed by the 18 double-byte characters listed below.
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
    // PNG colour type 0 is greyscale, so each coverage byte is one pixel.
    picture.colourType = 0;
    picture.rows = CellGlyph(code, picture.width, picture.height);
    const Bytes png = WritePng(picture);
    font.entries[code] = std::string(png.begin(), png.end());
  }
  return BuildRft(font);
}

}  // namespace

uint16_t CodeOf(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  // A lead byte of 0x81 or more starts a double-byte code, built as lead << 8 | trail, so bytes
  // 0x8A 0xBF give 0x8ABF; any other byte is its own code, and an empty text gives 0.
  return bytes[0] >= 0x81 ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : bytes[0];
}

int32_t CellWidth(uint16_t code, int32_t size) {
  // Double-byte codes are all above 0xFF, so at size 8 they are 8 wide and ASCII is 4 wide; at
  // size 4, ASCII is 2 wide.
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
    // The mark's place among the inner pixels. Example: 'A' (65) at size 8 is 4 by 8 with a 2 by 6
    // inside; 65 % 12 = 5 gives row 1 + 5 / 2 = 3 and column 1 + 5 % 2 = 2. A cell 2 or fewer
    // pixels wide or high has no inside and is all border.
    const int32_t mark = code % (innerWidth * innerHeight);
    coverage[static_cast<size_t>((1 + mark / innerWidth) * width + 1 + mark % innerWidth)] = 255;
  }
  return coverage;
}

void WriteCellsFont(const TempDir& folder) {
  folder.Write("cells_8.rft", FontFile(8));
  folder.Write("cells_4.rft", FontFile(4));
}

void DrawCell(ISurface& picture, const std::string& character, int32_t x, int32_t y, int32_t size,
              uint8_t value) {
  // An empty character stands for a square, fully covered box of the size.
  const uint16_t code = character.empty() ? 0 : CodeOf(character);
  const int32_t width = character.empty() ? size : CellWidth(code, size);
  const std::vector<uint8_t> coverage = character.empty()
                                            ? std::vector<uint8_t>(static_cast<size_t>(width * size), 255)
                                            : CellGlyph(code, width, size);
  picture.Lock();
  for (int32_t row = 0; row < size; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const int32_t px = x + column;
      const int32_t py = y + row;
      // Pixels outside the picture or with zero coverage are left as they are, so the cell can
      // overlap the picture's edges.
      if (px < 0 || py < 0 || px >= picture.GetWidth() || py >= picture.GetHeight() ||
          !coverage[static_cast<size_t>(row * width + column)])
        continue;
      uint8_t* pixel = picture.GetRow(py) + px * 4;
      // Only the first three bytes of the 4-byte pixel are set; the fourth keeps its value.
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
  picture.Unlock();
}

}  // namespace velmora::test
