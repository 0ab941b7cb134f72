/*
 * Opens font files as FreeType faces built from memory and rasterises glyphs into CGlyph coverage
 * bitmaps. Open reuses the open face when only the size changes. Otherwise FindBytes supplies the
 * file's bytes, taking them from any live font that holds the same path before reading the file.
 * The old face is closed before its bytes are released, and RequestSize then sets the cell size
 * and the ascent. GetGlyph converts Shift_JIS and EUC-JP codes to Unicode, renders, and places the
 * bitmap in a cell whose baseline sits at the ascent.
 */
#include "classes/font/cfreetypefont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

#include "platform/charset/charset.h"

namespace velmora {
namespace {

// Every live font, to find one that holds the bytes of a path already.
std::set<CFreeTypeFont*>& LiveFonts() {
  // Holds raw pointers: the constructor adds each font and the destructor removes it, so only live
  // fonts are walked.
  static std::set<CFreeTypeFont*> fonts;
  return fonts;
}

}  // namespace

CFreeTypeFont::CFreeTypeFont(CFileFactory* factory) : file_(factory ? factory->Create() : nullptr) {
  FT_Library library = nullptr;
  // A failed init leaves library_ null, and Open then fails on every call.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
  LiveFonts().insert(this);
}

CFreeTypeFont::~CFreeTypeFont() {
  CloseFace();
  if (library_) FT_Done_FreeType(library_);
  LiveFonts().erase(this);
}

void CFreeTypeFont::CloseFace() {
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
}

CFreeTypeFont::Bytes CFreeTypeFont::FindBytes(const std::string& path) {
  for (CFreeTypeFont* other : LiveFonts()) {
    // The shared pointer keeps the bytes alive even after the other font closes its face or is
    // destroyed.
    if (other != this && other->bytes_ && other->path_ == path) return other->bytes_;
  }
  if (bytes_ && path_ == path) return bytes_;  // another size of the face this font has open
  return ReadBytes(path);
}

CFreeTypeFont::Bytes CFreeTypeFont::ReadBytes(const std::string& path) {
  // A missing, empty or short-read file yields null, so an empty font file counts as unreadable.
  if (!file_ || file_->Open(path.c_str())) return nullptr;
  const int32_t size = file_->GetSize();
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  if (size > 0) {
    bytes->resize(static_cast<size_t>(size));
    if (file_->Read(bytes->data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) bytes.reset();
  } else {
    bytes.reset();
  }
  file_->Close();
  return bytes;
}

bool CFreeTypeFont::Open(const std::string& face, int32_t /*charset*/, uint8_t size, bool /*bold*/,
                         bool /*italic*/, bool monochrome) {
  // As with every Open here, true means failure.
  if (monochrome || !library_) return true;
  // Another size of the open face is a new size request on it: text with ruby asks for
  // two sizes in turn, and making a face of a large file anew each time costs far more.
  if (face_ && path_ == face) return RequestSize(size);
  Bytes bytes = FindBytes(face);
  if (!bytes) return true;
  // The old face reads the old bytes: it goes first.
  CloseFace();
  bytes_.reset();
  path_.clear();
  FT_Face opened = nullptr;
  // FreeType reads the face from this buffer in place, which is why bytes_ must stay alive as long
  // as face_.
  if (FT_New_Memory_Face(library_, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &opened) != 0)
    return true;
  face_ = opened;
  bytes_ = std::move(bytes);
  path_ = face;
  return RequestSize(size);
}

bool CFreeTypeFont::RequestSize(uint8_t size) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_CELL;
  // The request is in 26.6 fixed point: a size of 24 asks for a cell height of 1536.
  request.height = static_cast<FT_Long>(size) * 64;
  if (FT_Request_Size(face_, &request) != 0) {
    CloseFace();
    bytes_.reset();
    path_.clear();
    return true;
  }
  size_ = size;
  // Scales the font-unit ascender to pixels by pixels per em, with integer division: ascender 880,
  // y_ppem 24 and units_per_EM 1000 give 21.
  ascent_ = face_->units_per_EM ? static_cast<int32_t>(static_cast<int64_t>(face_->ascender) *
                                                       face_->size->metrics.y_ppem / face_->units_per_EM)
                                : 0;
  return false;
}

bool CFreeTypeFont::GetGlyph(uint16_t code, CGlyph& glyph) {
  if (!face_) return true;
  FT_ULong character = code;
  if (encoding_ == 0 || encoding_ == 1) character = platform::CharacterCodeToUtf16(encoding_, code);
  if (FT_Load_Char(face_, character, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return true;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  CGlyph made;
  made.width = static_cast<int32_t>(bitmap.width);
  made.rows = static_cast<int32_t>(bitmap.rows);
  made.bytesPerPixel = 1;
  if (made.width > 0 && made.rows > 0) {
    // A non-positive pitch (rows stored bottom-up) is refused rather than read.
    if (bitmap.pitch <= 0) return true;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      made.bitmap = bitmap.buffer;
      made.pitch = bitmap.pitch;
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      // Widens 1-bit rows to one byte per pixel, most significant bit first, 255 for a set bit:
      // pixel 10 reads mask 0x20 of byte 1.
      coverage_.resize(static_cast<size_t>(made.width) * made.rows);
      for (int32_t j = 0; j < made.rows; ++j) {
        const unsigned char* row = bitmap.buffer + static_cast<size_t>(j) * bitmap.pitch;
        for (int32_t i = 0; i < made.width; ++i)
          coverage_[static_cast<size_t>(j) * made.width + i] = (row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
      }
      // The bitmap points into coverage_ or FreeType's glyph slot, so it is valid only until the
      // next GetGlyph on this font.
      made.bitmap = coverage_.data();
      made.pitch = made.width;
    } else {
      return true;
    }
  } else {
    made.width = made.rows = 0;
  }
  // The advance is in 26.6, so an advance of 768 gives a cell 12 pixels wide.
  made.cellWidth = static_cast<int32_t>(std::max<FT_Pos>(0, slot->advance.x >> 6));
  made.cellHeight = size_;
  made.x = std::max(0, slot->bitmap_left);
  // Puts the bitmap's top ascent minus bitmap_top rows down: ascent 21 and bitmap_top 17 put it 4
  // rows down; negative offsets clamp to 0.
  made.y = std::max(0, ascent_ - slot->bitmap_top);
  // The cell grows when the bitmap spills past the advance or below the size.
  made.cellWidth = std::max(made.cellWidth, made.x + made.width);
  made.cellHeight = std::max(made.cellHeight, made.y + made.rows);
  glyph = made;
  return false;
}

}  // namespace velmora
