// A pre-rendered bitmap font: one image per character of one face at one size, in a
// file named face + "_" + size + ".rft" (see classes/graphics/crenderedfontfile.h).
// The images are decoded by the image loaders: 8-bit coverage, or 32-bit colour with
// alpha when the font says so. An "rft3" file carries its underline and strikeout
// metrics; older files have none.
#pragma once

#include <memory>
#include <string>

#include "classes/file/cfilefactory.h"
#include "classes/font/cfont.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/igraphicloader.h"

namespace velmora {

class CRenderedFont : public CFont {
 public:
  // Neither is owned; both must outlive the font.
  CRenderedFont(IGraphicLoader* loaders, CFileFactory* fileFactory);
  ~CRenderedFont() override;

  // Fails when monochrome is asked, or the file is missing or holds neither the
  // metadata (code 0) nor the letter A. Charset, bold and italic are not used.
  bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
            bool monochrome) override;
  // The character's image, as wide and tall as its cell. A space without an image is a
  // blank cell half the size wide (rounded up), a full-width space one the size wide;
  // any other character without a decodable image fails. A 32-bit image in an 8-bit
  // font gives its alpha as coverage (its grey level when it has no alpha); an 8-bit
  // image in a 32-bit font fails.
  bool GetGlyph(uint16_t code, CGlyph& glyph) override;

 private:
  // Reads the metadata of an "rft3" file into the line metrics and the colour flag.
  bool ReadMetadata(CFile& entry);

  IGraphicLoader* loaders_;
  CFileFactory* fileFactory_;
  std::string fileName_;
  bool color32_ = false;
  std::shared_ptr<CSurface> decoded_;  // the last character's image
  std::vector<uint8_t> coverage_;      // a 32-bit image turned into coverage
};

}  // namespace velmora
