// How printed text is cut into units, in each encoding.
#include "classes/text/textunits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Stops when NextTextUnitLength returns 0, which happens at the end of the text and also at a
// character cut off by the end, so the bytes of such a character never appear as units.
std::vector<std::string> Units(const std::string& text, int encoding) {
  std::vector<std::string> units;
  const char* p = text.c_str();
  while (const size_t length = NextTextUnitLength(p, encoding)) {
    units.emplace_back(p, length);
    p += length;
  }
  return units;
}

TEST(NextTextUnitLength, CutsTextAsTheTypesetterPrintsIt) {
  using V = std::vector<std::string>;
  // Encoding 0 is read as Shift_JIS, 1 as EUC-JP and 2 as UTF-8, as the case names show.
  const struct {
    const char* name;
    int encoding;
    std::string text;
    V units;
  } cases[] = {
      {"words, comma and space", 0, "Hello, world", V{"Hello", ",", " ", "world"}},
      {"digits never join a word", 2, "ab12cd", V{"ab", "1", "2", "cd"}},
      {"line feed is a unit", 0, "a\nb", V{"a", "\n", "b"}},
      // 0x95 0x5C is one character in Shift_JIS although its trail byte is a backslash.
      {"Shift_JIS trail byte 0x5C", 0,
       "\x95\x5C\x5C"
       "n",
       V{"\x95\x5C", "\\", "n"}},
      {"Shift_JIS kana and letters", 0,
       "\x82\xa0"
       "ab\x82\xa2",
       V{"\x82\xa0", "ab", "\x82\xa2"}},
      {"Shift_JIS half-width katakana", 0, "\xb1\xb2", V{"\xb1", "\xb2"}},
      {"EUC-JP kanji and kana", 1, "\xb4\xc1\xa4\xa2x", V{"\xb4\xc1", "\xa4\xa2", "x"}},
      {"EUC-JP half-width katakana", 1,
       "\x8e\xb1"
       "A",
       V{"\x8e\xb1", "A"}},
      {"EUC-JP trail byte 0x5C is no trail", 1, "\xb4\x5C", V{"\xb4\x5C"}},
      {"UTF-8 three and four bytes", 2,
       "\xe6\xbc\xa2\xf0\x9f\x98\x80"
       "z",
       V{"\xe6\xbc\xa2", "\xf0\x9f\x98\x80", "z"}},
      {"UTF-8 two bytes", 2, "\xc3\xa9t\xc3\xa9", V{"\xc3\xa9", "t", "\xc3\xa9"}},
      // A stray continuation byte is a unit of its own.
      {"Shift_JIS bytes read as UTF-8", 2, "a\x95\x5C", V{"a", "\x95", "\\"}},
      {"a cut-off character ends the text", 0, "ab\x82", V{"ab"}},
      {"a cut-off UTF-8 character ends the text", 2, "x\xe3\x81", V{"x"}},
  };
  // SCOPED_TRACE adds the case name to any failure, as all cases run in one test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(c.text, c.encoding), c.units);
  }
}

// With kMaxWordLength + 5 letters and a full stop, the first unit holds kMaxWordLength letters,
// the second the 5 left over and the third the full stop: the word is split, not dropped or cut
// short.
TEST(NextTextUnitLength, AWordLongerThanTheUnitBufferGoesOnAsTheNextUnit) {
  const std::string word(kMaxWordLength + 5, 'w');
  const std::vector<std::string> units = Units(word + ".", 0);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].size(), kMaxWordLength);
  EXPECT_EQ(units[1], "wwwww");
  EXPECT_EQ(units[2], ".");
  // Empty text and a null pointer both give length 0, so Units would return no units for either.
  EXPECT_EQ(NextTextUnitLength("", 0), 0u);
  EXPECT_EQ(NextTextUnitLength(nullptr, 0), 0u);
}

// The Shift_JIS and UTF-8 sets have the same size; the EUC-JP set is smaller and, as the checks
// show, holds ASCII characters rather than the Shift_JIS bytes.
TEST(DefaultProhibitedChars, EachEncodingHasItsOwnBytes) {
  const std::vector<std::string> sjisHead = DefaultHeadProhibitedChars(0);
  const std::vector<std::string> utf8Head = DefaultHeadProhibitedChars(2);
  const std::vector<std::string> eucHead = DefaultHeadProhibitedChars(1);
  EXPECT_EQ(sjisHead.size(), 26u);
  EXPECT_EQ(utf8Head.size(), 26u);
  EXPECT_EQ(eucHead.size(), 10u);
  auto has = [](const std::vector<std::string>& set, const std::string& c) {
    return std::find(set.begin(), set.end(), c) != set.end();
  };
  EXPECT_TRUE(has(sjisHead, "\x81\x42"));      // ideographic full stop
  EXPECT_TRUE(has(utf8Head, "\xe3\x80\x82"));  // the same in UTF-8
  EXPECT_TRUE(has(eucHead, "?"));
  EXPECT_FALSE(has(eucHead, "\x81\x42"));
  EXPECT_EQ(DefaultFootProhibitedChars(0).size(), 10u);
  EXPECT_TRUE(has(DefaultFootProhibitedChars(2), "\xe3\x80\x8c"));  // opening corner bracket
  EXPECT_EQ(DefaultFootProhibitedChars(1), (std::vector<std::string>{"(", "[", "{"}));
}

}  // namespace
}  // namespace velmora
