#include "classes/string/urlcodec.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(UrlEncode, KeepsUnreservedBytesAndEscapesTheRest) {
  const Case cases[] = {
      {"a b/c", "a%20b%2Fc"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"+&=?%", "%2B%26%3D%3F%25"},
      {"\x82\xA0", "%82%A0"},  // each byte of a double-byte character on its own
      {"", ""},
      {std::string("a\0b", 3), "a"},  // a C string ends at its NUL
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.input), c.expected) << c.input;
}

TEST(UrlDecode, ReadsEscapesLikeStrtol) {
  const Case cases[] = {
      {"a+b%2Fc", "a b/c"},
      {"%e3%81%82", "\xE3\x81\x82"},
      {"%4G", "\x04"},                  // the second character ends the number...
      {"%GGx", std::string("\0x", 2)},  // ...and no digit at all gives 0
      {"%41%", "A%"},                   // a cut-off escape is kept, never read past
      {"%4", "%4"},
      {"%", "%"},
      {"100%", "100%"},
      {std::string("%4\0"
                   "1",
                   4),
       "%4"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.input), c.expected) << c.input;
}

TEST(UrlDecode, ReversesUrlEncode) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(UrlDecode(UrlEncode(all)), all);
}

}  // namespace
}  // namespace velmora
