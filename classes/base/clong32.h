// The C library's number conversions as they behave where `long` is 32 bits.
//
// Script values, INI settings and file formats were defined on a platform with a
// 32-bit `long`: strtol clamps to 2147483647, strtoul answers 4294967295 on overflow
// and wraps negated input modulo 2^32, atoi reads the same digits as strtol. These
// helpers keep exactly those results on a 64-bit build, where the library's own
// functions would give other numbers.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// strtol with a 32-bit long: clamps to [INT32_MIN, INT32_MAX]. `end` receives the
// position after the last byte used (the start when no digits were read).
int32_t StrToLong32(const char* text, const char** end, int base);

// strtoul with a 32-bit unsigned long: "-1" gives 4294967295, overflow gives
// 4294967295, a negated value wraps modulo 2^32.
uint32_t StrToULong32(const char* text, const char** end, int base);

// atoi: leading white space, an optional sign, decimal digits; 0 when there are none.
int32_t Atoi32(const char* text);

// The value of a text of one to nine decimal digits and nothing else, as every reading
// above gives it in base 10; false for any other text. Most numbers in scripts are such
// texts, read here without the general rules.
inline bool ReadPlainDigits(const std::string& text, int32_t* value) {
  const size_t size = text.size();
  if (size == 0 || size > 9) return false;
  int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

inline int32_t Atoi32(const std::string& text) {
  int32_t value = 0;
  return ReadPlainDigits(text, &value) ? value : Atoi32(text.c_str());
}

}  // namespace velmora
