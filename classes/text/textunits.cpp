#include "classes/text/textunits.h"

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One character in Shift_JIS and in UTF-8.
struct WideChar {
  const char* shiftJis;
  const char* utf8;
};

constexpr WideChar kHeadWide[] = {
    {"\x81\x41", "\xe3\x80\x81"},  // ideographic comma
    {"\x81\x42", "\xe3\x80\x82"},  // ideographic full stop
    {"\x81\x43", "\xef\xbc\x8c"},  // full-width comma
    {"\x81\x44", "\xef\xbc\x8e"},  // full-width full stop
    {"\x81\x45", "\xe3\x83\xbb"},  // katakana middle dot
    {"\x81\x46", "\xef\xbc\x9a"},  // full-width colon
    {"\x81\x47", "\xef\xbc\x9b"},  // full-width semicolon
    {"\x81\x49", "\xef\xbc\x81"},  // full-width exclamation mark
    {"\x81\x48", "\xef\xbc\x9f"},  // full-width question mark
    {"\x81\x76", "\xe3\x80\x8d"},  // closing corner bracket
    {"\x81\x78", "\xe3\x80\x8f"},  // closing white corner bracket
    {"\x81\x6a", "\xef\xbc\x89"},  // full-width closing parenthesis
    {"\x81\x70", "\xef\xbd\x9d"},  // full-width closing brace
    {"\x81\x6c", "\xe3\x80\x95"},  // closing tortoise-shell bracket
    {"\x81\x6e", "\xef\xbc\xbd"},  // full-width closing square bracket
    {"\x81\x7a", "\xe3\x80\x91"},  // closing black lenticular bracket
};

constexpr WideChar kFootWide[] = {
    {"\x81\x75", "\xe3\x80\x8c"},  // opening corner bracket
    {"\x81\x77", "\xe3\x80\x8e"},  // opening white corner bracket
    {"\x81\x69", "\xef\xbc\x88"},  // full-width opening parenthesis
    {"\x81\x6f", "\xef\xbd\x9b"},  // full-width opening brace
    {"\x81\x6b", "\xe3\x80\x94"},  // opening tortoise-shell bracket
    {"\x81\x6d", "\xef\xbc\xbb"},  // full-width opening square bracket
    {"\x81\x79", "\xe3\x80\x90"},  // opening black lenticular bracket
};

template <size_t N>
std::vector<std::string> Defaults(const char* ascii, const WideChar (&wide)[N], int encoding) {
  std::vector<std::string> chars;
  for (const char* c = ascii; *c; ++c) chars.emplace_back(1, *c);
  if (encoding == CHARSET_SHIFT_JIS || encoding == CHARSET_UTF8) {
    for (const WideChar& w : wide) chars.emplace_back(encoding == CHARSET_SHIFT_JIS ? w.shiftJis : w.utf8);
  }
  return chars;
}

}  // namespace

size_t NextTextUnitLength(const char* text, int encoding) {
  if (!text || !*text) return 0;
  int trail = 0;
  if (IsLeadByte(static_cast<unsigned char>(text[0]), &trail, encoding)) {
    for (int i = 1; i <= trail; ++i) {
      if (!text[i]) return 0;
    }
    return static_cast<size_t>(trail) + 1;
  }
  if (!IsAsciiLetter(text[0])) return 1;
  size_t length = 1;
  while (length < kMaxWordLength && IsAsciiLetter(text[length])) ++length;
  return length;
}

std::vector<std::string> DefaultHeadProhibitedChars(int encoding) {
  return Defaults("!?%)]},.:;", kHeadWide, encoding);
}

std::vector<std::string> DefaultFootProhibitedChars(int encoding) {
  return Defaults("([{", kFootWide, encoding);
}

}  // namespace velmora
