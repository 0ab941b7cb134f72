#include "engine/tags/plainlayer.h"

#include <cctype>
#include <string>

#include "classes/base/clong32.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// The colour of a plain layer: hexadecimal, with an optional 0x. False for text that
// holds more than eight significant digits, which no 32-bit colour has.
bool ParsePlainColor(const std::string& text, uint32_t& color) {
  size_t start = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 ? 2 : 0;
  while (start < text.size() && text[start] == '0') ++start;
  size_t digits = 0;
  while (start + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[start + digits])))
    ++digits;
  if (digits > 8) return false;
  color = StrToULong32(text.c_str(), nullptr, 16);
  return true;
}

}  // namespace

bool ReadPlainLayer(const CScriptBlock& block, PlainLayer& plain) {
  const std::string* width = FindParam(block, "width");
  const std::string* height = FindParam(block, "height");
  const std::string* color = FindParam(block, "color");
  if (!width || !height || !color) return true;
  const int32_t w = Atoi32(*width), h = Atoi32(*height);
  if (w <= 0 || h <= 0 || w > PlainLayer::kMaxSide || h > PlainLayer::kMaxSide) return true;
  uint32_t value = 0;
  if (!ParsePlainColor(*color, value)) return true;
  plain.width = w;
  plain.height = h;
  plain.color = value;
  plain.format = color->size() == 6 ? ISurface::PIXEL_X8R8G8B8 : ISurface::PIXEL_A8R8G8B8;
  return false;
}

}  // namespace velmora
