// A font file of the game (TrueType, OpenType, any face FreeType reads), named by its
// path and rasterised by FreeType from memory.
//
// Each object has its own FreeType library. The bytes of a font file are read once and
// shared by every live object that opened the same path; a face is always closed
// before the bytes under it are let go. Bold, italic and the charset take no part: the
// file is the style. The line metrics stay 0 (no underline or strikeout is drawn).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/file/cfilefactory.h"
#include "classes/font/cfont.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace velmora {

class CFreeTypeFont : public CFont {
 public:
  // `factory` (not owned) makes the file that font files are read through.
  explicit CFreeTypeFont(CFileFactory* factory);
  ~CFreeTypeFont() override;

  // Fails when monochrome is asked, the file cannot be read, or FreeType cannot make a
  // face of it; a file that cannot be opened leaves the previous face in place.
  bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
            bool monochrome) override;
  // Renders without hinting to 8-bit coverage. Non-ASCII codes of Shift_JIS and EUC-JP
  // are converted to Unicode first. Fails when no face is open or FreeType reports an
  // error.
  bool GetGlyph(uint16_t code, CGlyph& glyph) override;

 private:
  using Bytes = std::shared_ptr<const std::vector<unsigned char>>;

  // The bytes of `path` from a live font that holds them, else read from the file;
  // null when the file cannot be read.
  Bytes FindBytes(const std::string& path);
  Bytes ReadBytes(const std::string& path);
  void CloseFace();
  // Sizes the open face to a cell of `size` pixels; a size it refuses closes it (true).
  bool RequestSize(uint8_t size);

  std::unique_ptr<CFile> file_;
  std::string path_;
  Bytes bytes_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  int32_t ascent_ = 0;
  std::vector<uint8_t> coverage_;  // 1-bit bitmaps of embedded strikes, widened to bytes
};

}  // namespace velmora
