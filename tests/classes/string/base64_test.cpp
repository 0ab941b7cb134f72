/*
 * Checks Base64Encode against the RFC 4648 test vectors, the last two alphabet letters and NUL
 * bytes, and that long input comes out as one unbroken line.
 */
#include "classes/string/base64.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Base64Encode, MatchesTheRfc4648TestVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},  // the last two letters of the alphabet
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Base64Encode(input), expected) << input;
}

TEST(Base64Encode, WritesNoLineBreaks) {
  std::string encoded = Base64Encode(std::string(300, 'x'));
  // 300 bytes make 100 groups of three, and each group gives four letters, so the output is 400
  // letters with no padding; any line break would make it longer.
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velmora
