/*
 * Reads a number the way the C library does where long is 32 bits. Parse consumes white space,
 * sign, base prefix and digits into a sign, a magnitude and an end position. StrToLong32 clamps
 * that to int32, StrToULong32 wraps negated values, and Atoi32 is base-10 StrToLong32.
 */
#include "classes/base/clong32.h"

#include <cctype>

namespace velmora {
namespace {

struct ParsedNumber {
  bool negative = false;
  bool overflow = false;   // the magnitude exceeded 32 bits
  uint64_t magnitude = 0;  // valid up to 0xFFFFFFFF unless overflow
  const char* end = nullptr;
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is at least every allowed base, so any non-digit ends the digit loop.
  return 99;
}

// The shared front end of strtol and strtoul: white space, sign, base prefix, digits.
ParsedNumber Parse(const char* text, int base) {
  ParsedNumber result;
  result.end = text;
  if (!text || base < 0 || base == 1 || base > 36) return result;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') result.negative = (*p++ == '-');
  // The prefix counts only when a hex digit follows: "0xg" reads just the "0".
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == '0') ? 8 : 10;
  }
  const char* digits = p;
  for (; DigitValue(*p) < base; ++p) {
    if (!result.overflow) {
      result.magnitude =
          result.magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(*p));
      // Once overflowed, digits are still consumed, so end lands after all of them.
      if (result.magnitude > 0xFFFFFFFFull) result.overflow = true;
    }
  }
  // With no digits read, end stays at text, before any white space or sign.
  if (p != digits) result.end = p;
  return result;
}

}  // namespace

int32_t StrToLong32(const char* text, const char** end, int base) {
  ParsedNumber n = Parse(text, base);
  if (end) *end = n.end;
  if (n.negative) {
    // "-2147483648" has magnitude 0x80000000 and gives INT32_MIN exactly.
    if (n.overflow || n.magnitude > 0x80000000ull) return INT32_MIN;
    return static_cast<int32_t>(-static_cast<int64_t>(n.magnitude));
  }
  if (n.overflow || n.magnitude > 0x7FFFFFFFull) return INT32_MAX;
  return static_cast<int32_t>(n.magnitude);
}

uint32_t StrToULong32(const char* text, const char** end, int base) {
  ParsedNumber n = Parse(text, base);
  if (end) *end = n.end;
  if (n.overflow) return UINT32_MAX;
  uint32_t value = static_cast<uint32_t>(n.magnitude);
  // "-1" gives 0u - 1 = 4294967295.
  return n.negative ? static_cast<uint32_t>(0u - value) : value;
}

int32_t Atoi32(const char* text) {
  return StrToLong32(text, nullptr, 10);
}

}  // namespace velmora
