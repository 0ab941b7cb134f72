/*
 * Helpers that find an installed Noto CJK font, read a glyph cell's pixels or a glyph's bitmap
 * with the row padding dropped, and count the files a factory's objects open.
 */
#include "tests/support/font_support.h"

#include <memory>

#include "platform/fonts/system_font.h"

namespace velmora::test {
namespace {

class CountingFile : public CFile {
 public:
  explicit CountingFile(int* opens) : opens_(opens) {}
  bool Open(const char* name) override {
    const bool failed = CFile::Open(name);
    // The base Open returns true on failure, so only successful opens are counted, into the
    // factory's counter.
    if (!failed) ++*opens_;
    return failed;
  }

 private:
  int* opens_;
};

}  // namespace

std::string NotoSansCjkPath() {
  platform::FontRequest request;
  request.family = "Noto Sans CJK JP";
  request.height = 16;
  std::unique_ptr<platform::NativeFont> font = platform::NativeFont::Create(request);
  // Only a face of that exact name counts; any other answer gives an empty path.
  if (!font || font->GetFaceName() != "Noto Sans CJK JP") return "";
  return font->GetFilePath();
}

std::vector<uint32_t> CellPixels(const CFontRenderer::CClippedSurface& cell) {
  std::vector<uint32_t> words;
  ISurface& page = *cell.GetSurface();
  const CRect& rect = cell.GetRect();
  page.Lock();
  for (int32_t y = 0; y < rect.GetHeight(); ++y) {
    // Four bytes a pixel, assembled low byte first: bytes 11 22 33 44 give 0x44332211.
    const uint8_t* row = page.GetRow(rect.GetY() + y) + rect.GetX() * 4;
    for (int32_t x = 0; x < rect.GetWidth(); ++x, row += 4)
      words.push_back(row[0] | row[1] << 8 | row[2] << 16 | static_cast<uint32_t>(row[3]) << 24);
  }
  page.Unlock();
  return words;
}

std::vector<uint8_t> GlyphBitmap(const CFont::CGlyph& glyph) {
  std::vector<uint8_t> pixels;
  // Of each row only width times bytes per pixel are kept: width 3 at 1 byte with pitch 4 keeps 3
  // of every 4 bytes.
  const int32_t rowBytes = glyph.width * glyph.bytesPerPixel;
  for (int32_t row = 0; row < glyph.rows; ++row)
    pixels.insert(pixels.end(), glyph.bitmap + row * glyph.pitch,
                  glyph.bitmap + row * glyph.pitch + rowBytes);
  return pixels;
}

CFile* CountingFileFactory::Create() {
  return new CountingFile(&opens);
}

}  // namespace velmora::test
