/*
 * Reads pre-rendered fonts. Open picks the .rft file for a face and size and takes its line
 * metrics and colour flag. GetGlyph loads one character's image from that file, decodes it with
 * the image loaders, and hands it out as the coverage or colour bitmap of a CGlyph. Open and
 * ReadMetadata return true on failure.
 */
#include "classes/font/crenderedfont.h"

#include <vector>

#include "classes/graphics/crenderedfontfile.h"
#include "classes/ini/cini.h"

namespace velmora {

CRenderedFont::CRenderedFont(IGraphicLoader* loaders, CFileFactory* fileFactory)
    : loaders_(loaders), fileFactory_(fileFactory), decoded_(std::make_shared<CSurface>()) {}

CRenderedFont::~CRenderedFont() = default;

bool CRenderedFont::Open(const std::string& face, int32_t /*charset*/, uint8_t size, bool /*bold*/,
                         bool /*italic*/, bool monochrome) {
  // Resets state first, so a failed Open leaves nothing usable: GetGlyph fails while fileName_ is
  // empty.
  fileName_.clear();
  color32_ = false;
  ClearLineMetrics();
  if (monochrome) return true;
  // Face Sample at size 24 looks for Sample_24.rft.
  const std::string name = face + "_" + std::to_string(size) + ".rft";
  // The file must hold the metadata ("rft3") or, in older versions, the letter A: a
  // slot alone, without data, holds nothing.
  CRenderedFontFile file(fileFactory_);
  // Slot 0 holds the metadata and must be readable when present. Without it, slot 0x41 must have
  // data, and the colour flag comes from the file itself.
  if (!file.Open(name, 0) && file.GetSize() > 0) {
    if (ReadMetadata(file)) {
      // An unreadable metadata entry fails the open and clears any metrics or colour flag.
      ClearLineMetrics();
      color32_ = false;
      return true;
    }
  } else if (file.Open(name, 0x41) || file.GetSize() <= 0) {
    return true;
  } else {
    color32_ = file.IsColor32();
  }
  fileName_ = name;
  size_ = size;
  return false;
}

bool CRenderedFont::ReadMetadata(CFile& entry) {
  const int32_t size = entry.GetSize();
  // One extra zero byte terminates the text for the INI parser.
  std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
  if (size > 0 && entry.Read(text.data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size))
    return true;
  CIni metadata;
  metadata.Parse(text.data());
  strikeoutSize_ = metadata.GetInt("FONT", "STRIKEOUT_SIZE");
  strikeoutPosition_ = metadata.GetInt("FONT", "STRIKEOUT_POSITION");
  underscoreSize_ = metadata.GetInt("FONT", "UNDERSCORE_SIZE");
  underscorePosition_ = metadata.GetInt("FONT", "UNDERSCORE_POSITION");
  color32_ = metadata.GetBool("FONT", "COLOR_32");
  return false;
}

bool CRenderedFont::GetGlyph(uint16_t code, CGlyph& glyph) {
  if (fileName_.empty()) return true;
  CRenderedFontFile file(fileFactory_);
  // A character without data is drawn only if it is a space: at size 24 the half-width and
  // full-width spaces become blank cells 12 and 24 wide; size 25 gives 13 and 25.
  if (file.Open(fileName_, code)) {
    if (code == 0x20) {
      MakeBlank((size_ + 1) / 2, glyph);
    } else if (IsFullWidthSpace(code)) {
      MakeBlank(size_, glyph);
    } else {
      return true;
    }
    return false;
  }
  // decoded_ is reused for every character, so a bitmap pointing into it is valid only until the
  // next GetGlyph.
  if (!loaders_ || loaders_->Load(decoded_.get(), &file)) return true;

  const int32_t width = decoded_->GetWidth();
  const int32_t height = decoded_->GetHeight();
  const int32_t bytesPerPixel = decoded_->GetBytesPerPixel();
  CGlyph made;
  made.cellWidth = made.width = width;
  made.cellHeight = made.rows = height;
  if (width <= 0 || height <= 0) {
    made.width = made.rows = 0;
  } else if (color32_) {
    if (bytesPerPixel != 4) return true;
    made.bitmap = decoded_->GetRow(0);
    made.bytesPerPixel = 4;
    made.pitch = decoded_->GetPitch();
  } else if (bytesPerPixel == 1) {
    made.bitmap = decoded_->GetRow(0);
    made.bytesPerPixel = 1;
    made.pitch = decoded_->GetPitch();
  } else {
    // Coverage comes from the fourth byte when the image has alpha, else the average of the first
    // three: 90, 120 and 150 give 120.
    const bool alpha = decoded_->GetPixelBits() == ISurface::PIXEL_A8R8G8B8;
    coverage_.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = decoded_->GetRow(y);
      for (int32_t x = 0; x < width; ++x, row += 4)
        coverage_[static_cast<size_t>(y) * width + x] =
            static_cast<uint8_t>(alpha ? row[3] : (row[0] + row[1] + row[2]) / 3);
    }
    made.bitmap = coverage_.data();
    made.bytesPerPixel = 1;
    made.pitch = width;
  }
  glyph = made;
  return false;
}

}  // namespace velmora
