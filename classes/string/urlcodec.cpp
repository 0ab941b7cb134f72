#include "classes/string/urlcodec.h"

#include <cstring>

#include "classes/base/clong32.h"

namespace velmora {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The value of a hexadecimal digit, -1 for any other byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char* p = text.data(); p != text.data() + text.size() && *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (IsUnreserved(c)) {
      result.push_back(*p);
      continue;
    }
    // Written from a table: a formatted print per byte cost more than the rest together.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char escaped[3] = {'%', kDigits[c >> 4], kDigits[c & 0xF]};
    result.append(escaped, 3);
  }
  return result;
}

std::string UrlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  const char* p = text.c_str();
  while (*p) {
    if (*p == '+') {
      result.push_back(' ');
      ++p;
    } else if (*p == '%') {
      if (!p[1] || !p[2]) {  // a cut-off escape at the end stays as it is
        result.append(p);
        break;
      }
      const int high = HexValue(p[1]);
      const int low = HexValue(p[2]);
      if (high >= 0 && low >= 0) {
        result.push_back(static_cast<char>(high * 16 + low));
      } else {
        // A sign, a blank or a letter past "F" reads as strtol reads it.
        const char digits[3] = {p[1], p[2], '\0'};
        result.push_back(static_cast<char>(StrToLong32(digits, nullptr, 16)));
      }
      p += 3;
    } else {
      result.push_back(*p++);
    }
  }
  return result;
}

}  // namespace velmora
