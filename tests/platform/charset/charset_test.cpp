#include "platform/charset/charset.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// "あいう" in each encoding.
const std::string kUtf8 = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";
const std::string kShiftJis = "\x82\xA0\x82\xA2\x82\xA4";
const std::string kEucJp = "\xA4\xA2\xA4\xA4\xA4\xA6";

TEST(ConvertCharset, RoundTripsJapaneseText) {
  std::string out;
  EXPECT_FALSE(ConvertCharset(kShiftJis, "CP932", "UTF-8", out));
  EXPECT_EQ(out, kUtf8);
  EXPECT_FALSE(ConvertCharset(kUtf8, "UTF-8", "EUC-JP", out));
  EXPECT_EQ(out, kEucJp);
  std::string jis;
  EXPECT_FALSE(ConvertCharset(kUtf8, "UTF-8", "ISO-2022-JP", jis));
  EXPECT_EQ(jis.substr(0, 3), "\x1B$B");            // switched into JIS X 0208
  EXPECT_EQ(jis.substr(jis.size() - 3), "\x1B(B");  // and back, flushed at the end
  EXPECT_FALSE(ConvertCharset(jis, "ISO-2022-JP", "UTF-8", out));
  EXPECT_EQ(out, kUtf8);
}

TEST(ConvertCharset, HandlesBadInputByPolicy) {
  const std::string bad =
      "a\xFF"
      "b";
  std::string out;
  EXPECT_FALSE(ConvertCharset(bad, "UTF-8", "CP932", out, InvalidInput::kReplace));
  EXPECT_EQ(out, "a?b");
  EXPECT_FALSE(ConvertCharset(bad, "UTF-8", "UTF-16LE", out, InvalidInput::kReplace));
  EXPECT_EQ(out, std::string("a\0\xFD\xFF"
                             "b\0",
                             6));
  EXPECT_FALSE(ConvertCharset(bad, "UTF-8", "CP932", out, InvalidInput::kSkip));
  EXPECT_EQ(out, "ab");
  EXPECT_TRUE(ConvertCharset(bad, "UTF-8", "CP932", out, InvalidInput::kStop));
  EXPECT_EQ(out, "a");
  EXPECT_TRUE(ConvertCharset("x", "NO-SUCH-CHARSET", "UTF-8", out));
}

// A conversion tells what it read and every bad sequence it met, as it goes, and ends
// when told to; the same conversion without anyone told gives the same text.
TEST(ConvertCharset, TellsItsProgressAndEndsWhenTold) {
  const std::string text = std::string(10000, 'a') + "\xFF\xFF" + kShiftJis;
  size_t read = 0;
  size_t bad = 0;
  std::string told;
  EXPECT_FALSE(ConvertCharset(text, "CP932", "UTF-8", told, InvalidInput::kReplace,
                              [&read, &bad](size_t bytes, size_t sequences) {
                                read += bytes;
                                bad += sequences;
                                return true;
                              }));
  std::string plain;
  EXPECT_FALSE(ConvertCharset(text, "CP932", "UTF-8", plain, InvalidInput::kReplace));
  EXPECT_EQ(told, plain);
  EXPECT_EQ(bad, 2u);
  // The bad bytes are stepped over, not read.
  EXPECT_EQ(read, text.size() - 2);

  int calls = 0;
  std::string ended;
  EXPECT_TRUE(ConvertCharset(text, "CP932", "UTF-8", ended, InvalidInput::kReplace,
                             [&calls](size_t, size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_LT(ended.size(), plain.size());
}

TEST(ConvertCharset, ReplacesACharacterTheTargetLacksAsAWhole) {
  struct Case {
    const char* description;
    std::string text;
    const char* from;
    const char* to;
    std::string expected;
  };
  const Case cases[] = {
      // The NEC circled one has no JIS X 0208 code; its trailing byte 0x40 must not
      // come out as "@".
      {"double-byte character",
       "a\x87\x40"
       "b",
       "CP932", "ISO-2022-JP", "a?b"},
      {"four-byte UTF-8 character",
       "a\xF0\x9F\x98\x80"
       "b",
       "UTF-8", "CP932", "a?b"},
      {"two characters in a row", "\xC3\xA9\xC3\xA8", "UTF-8", "CP932", "??"},
      {"cut off at the end", "a\xE3\x81", "UTF-8", "CP932", "a?"},
      // The replacement is plain ASCII: a shifted run of the target ends before it.
      {"inside a shifted run", "\x82\xA0\x87\x40\x82\xA2", "CP932", "ISO-2022-JP",
       "\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B"},
      {"stray trailing byte",
       "a\x80"
       "b",
       "UTF-8", "EUC-JP", "a?b"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(ConvertCharset(c.text, c.from, c.to, out)) << c.description;
    EXPECT_EQ(out, c.expected) << c.description;
  }
  std::string out;
  EXPECT_FALSE(
      ConvertCharset("a\x87\x40"
                     "b",
                     "CP932", "ISO-2022-JP", out, InvalidInput::kSkip));
  EXPECT_EQ(out, "ab");
}

TEST(GameText, ConvertsThroughTheGamesCharset) {
  SetGameCharsetKind(0);
  EXPECT_EQ(GameTextToUtf8(kShiftJis), kUtf8);
  EXPECT_EQ(Utf8ToGameText(kUtf8), kShiftJis);
  SetGameCharsetKind(1);
  EXPECT_EQ(GameTextToUtf8(kEucJp), kUtf8);
  SetGameCharsetKind(2);
  EXPECT_EQ(GameTextToUtf8(kUtf8), kUtf8);
  SetGameCharsetKind(0);
  EXPECT_EQ(CharsetKindName(0), std::string("CP932"));
}

TEST(CharacterCodeToUtf16, ConvertsOneCodeOfEachSet) {
  struct Case {
    int kind;
    uint16_t code;
    uint16_t unit;
  };
  const Case cases[] = {
      {0, 0x82A0, 0x3042}, {0, 0x41, 0x41},     {0, 0xB1, 0xFF71},    // half-width katakana
      {0, 0x8140, 0x3000}, {0, 0x889F, 0x4E9C}, {0, 0x82, 0},         // a lead byte alone
      {0, 0x8120, 0},      {1, 0xA4A2, 0x3042}, {1, 0x8EB1, 0xFF71},  // EUC-JP kana, half-width
      {1, 0x41, 0x41},     {2, 0x3042, 0x3042}, {2, 0xD83D, 0xD83D},  // UTF-16 units pass
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharacterCodeToUtf16(c.kind, c.code), c.unit) << c.kind << " " << std::hex << c.code;
    EXPECT_EQ(CharacterCodeToUtf16(c.kind, c.code), c.unit);  // remembered the same
  }
}

}  // namespace
}  // namespace velmora::platform
