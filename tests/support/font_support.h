// Font files, file factories and pixel readers for the font tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/font/cfont.h"
#include "classes/font/cfontrenderer.h"

namespace velmora::test {

// The path of an installed Noto CJK font file (Debian's fonts-noto-cjk), found through
// the system font service; empty when none is installed.
std::string NotoSansCjkPath();

// The pixels of a glyph's cell in its page, row by row, as 0xAARRGGBB words.
std::vector<uint32_t> CellPixels(const CFontRenderer::CClippedSurface& cell);
// A font's glyph bitmap without the bytes that pad its rows.
std::vector<uint8_t> GlyphBitmap(const CFont::CGlyph& glyph);

// Counts the files its objects open successfully.
class CountingFileFactory : public CFileFactory {
 public:
  CFile* Create() override;
  int opens = 0;
};

}  // namespace velmora::test
