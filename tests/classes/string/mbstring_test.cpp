#include "classes/string/mbstring.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Pieces = std::vector<std::string>;

TEST(IsLeadByte, FollowsEachCharsetsTable) {
  struct Case {
    unsigned char byte;
    int kind;
    bool lead;
    int trail;
  };
  const Case cases[] = {
      {0x80, 0, false, -9}, {0x81, 0, true, 1},   {0x9F, 0, true, 1},   {0xA0, 0, false, -9},
      {0xDF, 0, false, -9}, {0xE0, 0, true, 1},   {0xFC, 0, true, 1},   {0xFD, 0, false, -9},
      {0x8E, 1, true, 1},   {0xA0, 1, false, -9}, {0xA1, 1, true, 1},   {0xF4, 1, true, 1},
      {0xF5, 1, false, -9}, {0x80, 2, true, 0},   {0xC3, 2, true, 1},   {0xE3, 2, true, 2},
      {0xF0, 2, true, 3},   {0xFF, 2, true, 7},   {0x7F, 2, false, -9}, {0x81, 3, false, -9},
  };
  for (const Case& c : cases) {
    int trail = -9;
    EXPECT_EQ(IsLeadByte(c.byte, &trail, c.kind), c.lead) << int(c.byte) << " kind " << c.kind;
    EXPECT_EQ(trail, c.trail) << int(c.byte) << " kind " << c.kind;
  }
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b), nullptr, 3));
}

TEST(CharLength, TakesOnlyRealTrailingBytes) {
  struct Case {
    const char* text;
    int kind;
    int length;
  };
  const Case cases[] = {
      {"\x82\xA0", 0, 2},     {"\x83\x5C", 0, 2},   {"\x81\x40", 0, 2},
      {"\x81/", 0, 1},        {"\x81\x7F", 0, 1},   {"\x81\xFD", 0, 1},
      {"\x81", 0, 1},         {"\xA4\xA2", 1, 2},   {"\xA4\\", 1, 1},
      {"\xC3\xA9", 2, 2},     {"\xC3\\", 2, 1},     {"\xC3\"", 2, 1},
      {"\xE3\x81\x82", 2, 3}, {"\xE3\x81\\", 2, 1}, {"\xE3\x81", 2, 1},
      {"\x80", 2, 1},         {"a", 2, 1},          {"\x82\xA0", 3, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharLength(c.text, c.kind), c.length) << c.text << " kind " << c.kind;
  // A walker never takes a separator or a quote into a character.
  const char* text = "\xC3\\x";
  EXPECT_EQ(NextChar(text, 2), text + 1);
}

TEST(CharPosition, GivesThePlaceInsideTheCharacter) {
  const char sjis[] = "\x61\x82\xA0\x62";
  const int expected[] = {0, 1, 2, 0, -1};
  for (int pos = 0; pos < 5; ++pos) EXPECT_EQ(CharPosition(sjis, pos, 0), expected[pos]) << pos;

  const char utf8[] = "\xE3\x81\x82\x61";
  const int expected8[] = {1, 2, 3, 0, -1};
  for (int pos = 0; pos < 5; ++pos) EXPECT_EQ(CharPosition(utf8, pos, 2), expected8[pos]) << pos;
  EXPECT_EQ(CharPosition(utf8, -1, 2), -1);
}

TEST(ToLower, LeavesDoubleByteCharactersAlone) {
  // 0x82 0x60 is a full-width "A" whose trailing byte is an ASCII capital letter.
  EXPECT_EQ(ToLower("ABC\x82\x60"), "abc\x82\x60");
  EXPECT_EQ(ToLower("\x83\x5C"
                    "A"),
            "\x83\x5C"
            "a");
}

TEST(ToUpper, LeavesDoubleByteCharactersAlone) {
  // 0x82 0x81 is a full-width "a" whose trailing byte is an ASCII small letter.
  EXPECT_EQ(ToUpper("post\x82\x81"), "POST\x82\x81");
  EXPECT_EQ(ToUpper("\x83\x61"
                    "a"),
            "\x83\x61"
            "A");
}

TEST(HasExtension, IgnoresTheCaseOfTheNameButNeedsMoreThanTheExtension) {
  EXPECT_TRUE(HasExtension("story\\ep1.iet", ".iet"));
  EXPECT_TRUE(HasExtension("MAIN.IeT", ".iet"));
  EXPECT_FALSE(HasExtension(".iet", ".iet"));
  EXPECT_FALSE(HasExtension("main.iet.bak", ".iet"));
  EXPECT_FALSE(HasExtension("et", ".iet"));
}

TEST(SplitString, SplitsAtSeparatorsHonouringEscapes) {
  struct Case {
    const char* text;
    const char* separator;
    const char* escapes;
    Pieces expected;
  };
  const Case cases[] = {
      {"a,b", ",", "\\", {"a", "b"}},
      {"", ",", "\\", {""}},
      {",a", ",", "\\", {"", "a"}},
      {"a,", ",", "\\", {"a", ""}},
      {"a,,b", ",", "\\", {"a", "", "b"}},
      {"a\\,b,c", ",", "\\", {"a,b", "c"}},
      {"x\\\ny", "\n", "\\", {"x", "y"}},
      {"a,b;", ";;", "", {"a,b", ""}},
      {"a;;b", ";;", "", {"a", "b"}},
      {"ab\\", ",", "\\", {"ab"}},
      // A double-byte character whose trailing byte is the separator is not split.
      {"\x83\x5C"
       "a\\b",
       "\\",
       "",
       {"\x83\x5C"
        "a",
        "b"}},
      // A lead byte followed by no real trailing byte hides nothing.
      {"\x83,a,b", ",", "", {"\x83", "a", "b"}},
      // An escaped lead byte: its trailing byte is looked at afresh.
      {"\\\x83,b", ",", "\\", {"\x83", "b"}},
  };
  for (const Case& c : cases) {
    Pieces out;
    SplitString(c.text, out, c.separator, c.escapes);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(SplitString, AppendsWithoutClearing) {
  Pieces out = {"kept"};
  Split("x.y", out, ".");
  EXPECT_EQ(out, (Pieces{"kept", "x", "y"}));
}

TEST(ReplaceAll, SkipsMatchesInsideDoubleByteCharacters) {
  EXPECT_EQ(ReplaceAll("\x83\x5C\\", "\\", "/"), "\x83\x5C/");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("a,b,c", ",", "\\,"), "a\\,b\\,c");
  EXPECT_EQ(ReplaceAll("yyyy/MM", "yyyy", "2026"), "2026/MM");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // A lead byte at the end of the inserted text takes the next byte as its trail when
  // that byte is one, so a backslash after it is no longer a character of its own; a
  // comma is no trailing byte and is still replaced.
  EXPECT_EQ(ReplaceAll("x,\\,\\", ",", "\x83"), "x\x83\\\x83\\");
  EXPECT_EQ(ReplaceAll("a,,b", ",", "\x83"),
            "a\x83\x83"
            "b");
}

TEST(SubstrByChars, CountsCharactersNotBytes) {
  const std::string text =
      "a\x82\xA0"
      "b\x82\xA2";
  EXPECT_EQ(SubstrByChars(text, 1, 2, 0),
            "\x82\xA0"
            "b");
  EXPECT_EQ(SubstrByChars(text, 0, 100, 0), text);
  EXPECT_EQ(SubstrByChars(text, 4, 1, 0), "");
  EXPECT_EQ(SubstrByChars(text, 2, -1, 0), "b\x82\xA2");
  EXPECT_EQ(SubstrByChars(text, -1, 1, 0), "");
  EXPECT_EQ(SubstrByChars("\xE3\x81\x82xy", 1, 1, 2), "x");
  // A lead byte cut off by the end of the text never reads past it.
  EXPECT_EQ(SubstrByChars("a\x82", 1, 1, 0), "\x82");
}

TEST(FindChar, FindsOnlyStandaloneBytes) {
  std::string before;
  const char* text = "a/b";
  EXPECT_EQ(FindChar(text, '/', 0, &before), text + 1);
  EXPECT_EQ(before, "a");
  const char* none = "ab";
  EXPECT_EQ(FindChar(none, '/', 0, &before), none + 2);
  EXPECT_EQ(before, "ab");
  const char* hidden = "\x83\x5C\\";
  EXPECT_EQ(FindChar(hidden, '\\', 0, nullptr), hidden + 2);
}

TEST(NumberTexts, MatchTheCFormats) {
  EXPECT_EQ(ToString(-12), "-12");
  // File times past 2038 need every bit of a long.
  EXPECT_EQ(LongToString(4102444800L), "4102444800");
  EXPECT_EQ(LongToString(-7L), "-7");
  EXPECT_EQ(FormatHex(255, true, true), "0xFF");
  EXPECT_EQ(FormatHex(255, true, false), "0xff");
  EXPECT_EQ(FormatHex(-1, false, false), "ffffffff");
  EXPECT_EQ(FormatHex(INT32_MIN, false, true), "80000000");
}

TEST(FixedToHundredths, TruncatesTowardZero) {
  const std::pair<int, int> cases[] = {{65536, 100},   {98304, 150}, {32767, 49},
                                       {-98304, -150}, {-1, 0},      {0, 0}};
  for (auto [fixed, hundredths] : cases) EXPECT_EQ(FixedToHundredths(fixed), hundredths) << fixed;
}

}  // namespace
}  // namespace velmora
