#include "classes/string/urlcodec.h"

#include <cstdio>
#include <cstring>

#include "classes/base/clong32.h"

namespace velmora {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string UrlEncode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (const char* p = text.c_str(); *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (IsUnreserved(c)) {
      result.push_back(*p);
      continue;
    }
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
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
      const char digits[3] = {p[1], p[2], '\0'};
      result.push_back(static_cast<char>(StrToLong32(digits, nullptr, 16)));
      p += 3;
    } else {
      result.push_back(*p++);
    }
  }
  return result;
}

}  // namespace velmora
