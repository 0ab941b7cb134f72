/*
 * Appends one piece to `out` escaped for the splitter, walking Shift_JIS characters: a character
 * CharLength measures as longer than one byte is copied whole, and a separator or escape byte gets
 * the escape byte before it.
 */
#include "classes/string/splitpiece.h"

#include "classes/string/mbstring.h"

namespace velmora {

void AppendSplitPiece(std::string& out, const std::string& piece, char separator, char escape) {
  const auto escaped = [separator, escape](char byte) { return byte == separator || byte == escape; };
  out.reserve(out.size() + piece.size());
  // The text's own NUL ends the last character's look at what follows it.
  const char* text = piece.c_str();
  for (size_t at = 0; at < piece.size();) {
    const size_t length = static_cast<size_t>(CharLength(text + at, CHARSET_SHIFT_JIS));
    if (length > 1) {
      out.append(text + at, length);
      at += length;
      continue;
    }
    const char byte = text[at];
    // A lead byte standing alone before a separator or escape byte is escaped too, or it would
    // pair with the escape byte written next; a lone lead byte that ends the piece is not.
    const bool strayLead = IsLeadByte(static_cast<unsigned char>(byte), nullptr, CHARSET_SHIFT_JIS) &&
                           at + 1 < piece.size() && escaped(text[at + 1]);
    if (escaped(byte) || strayLead) out += escape;
    out += byte;
    ++at;
  }
}

}  // namespace velmora
