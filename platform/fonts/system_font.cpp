#include "platform/fonts/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/fonts/font_file_stream.h"

namespace velmora::platform {

// Named rather than anonymous: NativeFont::Impl, a class the whole program may see,
// holds them.
namespace system_font_faces {

// What fontconfig chose for one request.
struct FaceChoice {
  std::string path;
  int32_t index = 0;
  std::string family;
};

// A face file shared by every font made on it. It closes when no font has drawn a glyph
// with it for a while and opens again at the next glyph, so that a game waiting for a
// click does not keep a CJK face's tables (megabytes of them) while the glyphs it shows
// sit in the glyph cache; opening one again takes a few milliseconds.
struct SharedFace {
  std::string path;
  int32_t index = 0;
  FT_Face face = nullptr;  // null while closed
  uint32_t openings = 0;   // sizes made on an earlier opening went with it
  uint32_t lastUse = 0;
};

}  // namespace system_font_faces

namespace {

using system_font_faces::FaceChoice;
using system_font_faces::SharedFace;

const char kFontAliases[] =
#include "platform/fonts/font_aliases.inc"
    ;

// How long a face stays open after its last glyph.
constexpr uint32_t kFaceIdleMs = 2000;

// The fontconfig configuration with the engine's aliases, the FreeType library and the
// faces asked for so far. Game thread only; kept until the process ends (fonts may be
// released by static destructors after any local teardown would have run).
class FontSystem {
 public:
  static FontSystem& Get() {
    if (!made_) made_ = new FontSystem();
    return *made_;
  }
  // Null until a font asked for it: setting fontconfig up reads dozens of files.
  static FontSystem* IfMade() { return made_; }

  // True when fontconfig found a face with outlines.
  bool Choose(const FontRequest& request, FaceChoice& choice) {
    auto key = std::make_tuple(request.family, request.weight, request.italic);
    auto found = choices_.find(key);
    if (found == choices_.end()) {
      FaceChoice made;
      bool ok = Match(request, made);
      found = choices_.emplace(key, std::make_pair(ok, made)).first;
    }
    choice = found->second.second;
    return found->second.first;
  }

  // The shared face of a file, open; null when FreeType cannot read it.
  SharedFace* OpenFace(const std::string& path, int32_t index) {
    auto key = std::make_pair(path, index);
    auto found = faces_.find(key);
    if (found == faces_.end()) found = faces_.emplace(key, SharedFace{path, index}).first;
    return Use(found->second) ? &found->second : nullptr;
  }

  // Opens the face again if it was closed and notes the use; false when it cannot be
  // read (any more).
  bool Use(SharedFace& shared) {
    if (!shared.face) {
      shared.face = Open(shared.path, shared.index);
      if (!shared.face) return false;
      ++shared.openings;
    }
    shared.lastUse = ClockMilliseconds();
    return true;
  }

  void CloseIdleFaces() {
    const uint32_t now = ClockMilliseconds();
    bool closed = false;
    for (auto& [key, shared] : faces_) {
      if (!shared.face || now - shared.lastUse < kFaceIdleMs) continue;
      FT_Done_Face(shared.face);
      shared.face = nullptr;
      closed = true;
    }
    // The face's tables were many small blocks among others: hand the pages they freed
    // back to the system, or the process keeps them.
    if (closed) malloc_trim(0);
  }

 private:
  FontSystem() {
    config_ = FcInitLoadConfigAndFonts();
    if (config_) {
      FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(kFontAliases), FcTrue);
    }
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }

  FT_Face Open(const std::string& path, int32_t index) {
    FT_Face face = nullptr;
    FT_Stream stream = library_ ? OpenFontFileStream(path) : nullptr;
    if (stream) {
      FT_Open_Args args{};
      args.flags = FT_OPEN_STREAM;
      args.stream = stream;
      // On failure FreeType has closed the stream already.
      if (FT_Open_Face(library_, &args, index, &face) != 0) face = nullptr;
    }
    if (face && !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    return face;
  }

  bool Match(const FontRequest& request, FaceChoice& choice) {
    if (!config_) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!request.family.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    // Without a language, a name fontconfig does not know ends with a Latin face.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(request.weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;

    bool ok = false;
    FcChar8* file = nullptr;
    FcBool outline = FcFalse;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
        FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline) {
      ok = true;
      choice.path = reinterpret_cast<const char*>(file);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
      FcChar8* family = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
        choice.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
    return ok;
  }

  static inline FontSystem* made_ = nullptr;
  FcConfig* config_ = nullptr;
  FT_Library library_ = nullptr;
  std::map<std::tuple<std::string, int32_t, bool>, std::pair<bool, FaceChoice>> choices_;
  std::map<std::pair<std::string, int32_t>, SharedFace> faces_;
};

int32_t RoundToInt(double value) {
  return static_cast<int32_t>(std::lround(value));
}

}  // namespace

struct NativeFont::Impl {
  FaceChoice choice;
  // Styles the face lacks are made as the system makes them: bold by widening the
  // outlines, italic by slanting them. (Fontconfig's own style of the match may already
  // claim them through its synthetic rules, so the face is asked.)
  bool synthesizeBold = false;
  bool synthesizeItalic = false;
  SharedFace* shared = nullptr;
  // This font's own size object on the shared face, made again after the face reopens.
  FT_Size size = nullptr;
  uint32_t sizeOpening = 0;
  FT_Size_RequestRec sizeRequest{};
  FontMetrics metrics;

  ~Impl() {
    if (size && shared->face && sizeOpening == shared->openings) FT_Done_Size(size);
  }

  // The shared face; null while it is closed.
  FT_Face Face() const { return shared->face; }

  // Makes the face open and this font's size the active one; false on failure.
  bool Ready() {
    if (!FontSystem::Get().Use(*shared)) return false;
    FT_Face face = Face();
    if (size && sizeOpening == shared->openings) return FT_Activate_Size(size) == 0;
    size = nullptr;
    if (FT_New_Size(face, &size) != 0) {
      size = nullptr;
      return false;
    }
    sizeOpening = shared->openings;
    return FT_Activate_Size(size) == 0 && FT_Request_Size(face, &sizeRequest) == 0;
  }

  // Scales the face to the cell height and reads the metrics; true on failure.
  bool Setup(int32_t height) {
    FT_Face face = Face();
    int32_t ascender = face->ascender;
    int32_t descender = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
      ascender = os2->sTypoAscender;
      descender = -os2->sTypoDescender;
    }
    if (ascender + descender <= 0) {
      ascender = face->units_per_EM * 4 / 5;
      descender = face->units_per_EM - ascender;
    }
    const int32_t cellUnits = ascender + descender;
    const double pixelsPerUnit = static_cast<double>(height) / cellUnits;
    sizeRequest.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    sizeRequest.height = static_cast<FT_Long>(std::lround(face->units_per_EM * pixelsPerUnit * 64.0));
    // Ready makes this font's size with the request, as after a reopening.
    if (sizeRequest.height <= 0 || !Ready()) return true;

    metrics.height = height;
    metrics.ascent = std::clamp(RoundToInt(ascender * pixelsPerUnit), 0, height);
    metrics.descent = height - metrics.ascent;
    metrics.averageCharWidth = AverageCharWidth(os2, pixelsPerUnit);
    const int32_t fallbackThickness = std::max(1, RoundToInt(height / 20.0));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      metrics.strikeoutSize = std::max(1, RoundToInt(os2->yStrikeoutSize * pixelsPerUnit));
      metrics.strikeoutPosition = RoundToInt(os2->yStrikeoutPosition * pixelsPerUnit);
    } else {
      metrics.strikeoutSize = fallbackThickness;
      metrics.strikeoutPosition = RoundToInt(height / 4.0);
    }
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post && post->underlineThickness > 0) {
      metrics.underscoreSize = std::max(1, RoundToInt(post->underlineThickness * pixelsPerUnit));
      metrics.underscorePosition = RoundToInt(post->underlinePosition * pixelsPerUnit);
    } else {
      metrics.underscoreSize = fallbackThickness;
      metrics.underscorePosition = -RoundToInt(height / 10.0);
    }
    return false;
  }

  int32_t AverageCharWidth(const TT_OS2* os2, double pixelsPerUnit) {
    GlyphMetrics x;
    if (FT_Get_Char_Index(Face(), 'x') != 0 && Render('x', GlyphFormat::kGray65, x) && x.cellIncX > 0)
      return x.cellIncX;
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
      return std::max(1, RoundToInt(os2->xAvgCharWidth * pixelsPerUnit));
    return std::max(1, metrics.height / 2);
  }

  // Loads and renders one character into the face's glyph slot; false on failure.
  bool Render(uint32_t character, GlyphFormat format, GlyphMetrics& out) {
    if (!Ready()) return false;
    FT_Face face = Face();
    const bool mono = format == GlyphFormat::kMonochrome;
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0 || FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (synthesizeItalic) FT_GlyphSlot_Oblique(slot);
    if (synthesizeBold) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    const unsigned char expectedMode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    if (bitmap.rows > 0 && bitmap.width > 0 && (bitmap.pixel_mode != expectedMode || bitmap.pitch <= 0))
      return false;
    out.blackBoxX = static_cast<int32_t>(bitmap.width);
    out.blackBoxY = static_cast<int32_t>(bitmap.rows);
    out.originX = slot->bitmap_left;
    out.originY = slot->bitmap_top;
    out.cellIncX = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    return true;
  }
};

NativeFont::NativeFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NativeFont::~NativeFont() = default;

std::unique_ptr<NativeFont> NativeFont::Create(const FontRequest& request) {
  if (request.height <= 0) return nullptr;
  FontSystem& system = FontSystem::Get();
  auto impl = std::make_unique<Impl>();
  if (!system.Choose(request, impl->choice)) return nullptr;
  impl->shared = system.OpenFace(impl->choice.path, impl->choice.index);
  if (!impl->shared) return nullptr;
  FT_Face face = impl->Face();
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool boldFace = (face->style_flags & FT_STYLE_FLAG_BOLD) ||
                        (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
  impl->synthesizeBold = request.weight >= 600 && !boldFace;
  impl->synthesizeItalic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  if (impl->Setup(request.height)) return nullptr;
  return std::unique_ptr<NativeFont>(new NativeFont(std::move(impl)));
}

const FontMetrics& NativeFont::GetMetrics() const {
  return impl_->metrics;
}
const std::string& NativeFont::GetFaceName() const {
  return impl_->choice.family;
}
const std::string& NativeFont::GetFilePath() const {
  return impl_->choice.path;
}
int32_t NativeFont::GetFaceIndex() const {
  return impl_->choice.index;
}

void CloseIdleFontFaces() {
  if (FontSystem* system = FontSystem::IfMade()) system->CloseIdleFaces();
}

int64_t NativeFont::GetGlyphOutline(uint32_t character, GlyphFormat format, GlyphMetrics& metrics,
                                    uint8_t* buffer, size_t size) {
  GlyphMetrics rendered;
  if (!impl_->Render(character, format, rendered)) return -1;
  metrics = rendered;
  const FT_Bitmap& bitmap = impl_->Face()->glyph->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return 0;
  const bool mono = format == GlyphFormat::kMonochrome;
  const size_t pitch = mono ? (bitmap.width + 31) / 32 * 4 : (bitmap.width + 3) / 4 * 4;
  const size_t needed = pitch * bitmap.rows;
  if (!buffer) return static_cast<int64_t>(needed);
  if (needed > size) return -1;
  const size_t rowBytes = mono ? (bitmap.width + 7) / 8 : bitmap.width;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* source = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    uint8_t* target = buffer + row * pitch;
    if (mono) {
      std::memcpy(target, source, rowBytes);
    } else {
      for (size_t i = 0; i < rowBytes; ++i) target[i] = static_cast<uint8_t>((source[i] * 64 + 127) / 255);
    }
    std::memset(target + rowBytes, 0, pitch - rowBytes);
  }
  return static_cast<int64_t>(needed);
}

}  // namespace velmora::platform
