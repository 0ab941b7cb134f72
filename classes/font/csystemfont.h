// An installed font, by family name, drawn through the system's glyph outlines
// (platform/fonts). The last font of every message layer's list.
//
// A name that is not installed opens the face that the system substitutes. A font that
// cannot be made at all (no installed face with outlines, size 0) fails to open and
// keeps all metrics at 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/font/cfont.h"
#include "platform/fonts/system_font.h"

namespace velmora {

class CSystemFont : public CFont {
 public:
  CSystemFont();
  ~CSystemFont() override;

  // `face` is in the font's encoding. Weight 700 when bold, else 400. The charset is
  // not used: the system is always asked for a face with Japanese.
  bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
            bool monochrome) override;
  // Shift_JIS and UTF-8 codes; every code fails under EUC-JP. A code the face draws
  // without ink (or cannot draw) gives a blank cell for the ASCII and full-width spaces
  // and fails otherwise. Coverage is the system's 65 levels times 4, at most 255.
  bool GetGlyph(uint16_t code, CGlyph& glyph) override;

 private:
  // Fonts lately opened are kept for a while: text with ruby asks for two sizes in
  // turn, and making a system font anew each time costs a font lookup and a face.
  static constexpr size_t kRecentFonts = 3;
  struct Recent {
    platform::FontRequest request;
    std::unique_ptr<platform::NativeFont> font;
  };

  void Close();
  std::unique_ptr<platform::NativeFont> TakeRecent(const platform::FontRequest& request);

  std::unique_ptr<platform::NativeFont> font_;
  platform::FontRequest request_;  // what font_ was made for
  std::vector<Recent> recent_;     // most recent first
  bool monochrome_ = false;
  int32_t ascent_ = 0;
  int32_t halfWidth_ = 0;
  int32_t fullWidth_ = 0;
  std::vector<uint8_t> buffer_;  // size x size x 2 bytes after Open
};

}  // namespace velmora
