/*
 * Encodes bytes as Base64 text, turning each three input bytes into four alphabet characters, and
 * padding a final group of one or two bytes with "=".
 */
#include "classes/string/base64.h"

#include <cstdint>

namespace velmora {

std::string Base64Encode(const unsigned char* bytes, size_t count) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string result;
  // Four characters per started group: 4 bytes reserve (6 / 3) * 4 = 8.
  result.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    result.push_back(kAlphabet[(group >> 18) & 0x3F]);
    result.push_back(kAlphabet[(group >> 12) & 0x3F]);
    result.push_back(kAlphabet[(group >> 6) & 0x3F]);
    result.push_back(kAlphabet[group & 0x3F]);
  }
  // One leftover byte gives two characters and "==", two give three and "=".
  size_t rest = count - i;
  if (rest > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
    result.push_back(kAlphabet[(group >> 18) & 0x3F]);
    result.push_back(kAlphabet[(group >> 12) & 0x3F]);
    result.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    result.push_back('=');
  }
  return result;
}

}  // namespace velmora
