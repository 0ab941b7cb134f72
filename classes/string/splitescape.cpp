#include "classes/string/splitescape.h"

#include "classes/string/mbstring.h"

namespace velmora {

namespace {

// True when `lead` followed by `next` is one Shift_JIS character.
bool Pairs(char lead, char next) {
  const char pair[3] = {lead, next, '\0'};
  return CharLength(pair, CHARSET_SHIFT_JIS) == 2;
}

}  // namespace

void AppendEscapedForSplit(std::string& out, const std::string& text, char separator, char escape) {
  const auto escaped = [separator, escape](char byte) { return byte == separator || byte == escape; };
  out.reserve(out.size() + text.size());
  // The text's own NUL ends the last character's look at what follows it.
  const char* bytes = text.c_str();
  for (size_t at = 0; at < text.size();) {
    const size_t length = static_cast<size_t>(CharLength(bytes + at, CHARSET_SHIFT_JIS));
    if (length > 1) {
      out.append(bytes + at, length);
      at += length;
      continue;
    }
    const char byte = bytes[at];
    // A lone lead byte before what is written escaped, or last before a separator that
    // would be its trailing byte.
    const bool last = at + 1 == text.size();
    const bool strayLead = IsLeadByte(static_cast<unsigned char>(byte), nullptr, CHARSET_SHIFT_JIS) &&
                           (last ? Pairs(byte, separator) : escaped(bytes[at + 1]));
    if (escaped(byte) || strayLead) out += escape;
    out += byte;
    ++at;
  }
}

}  // namespace velmora
