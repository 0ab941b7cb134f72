/*
 * Tests the var operations that convert text between character sets: convert_encoding between
 * utf8, sjis, euc and jis, the shortcuts to_utf8 and to_sjis, and character_reference_to_utf8,
 * which turns numeric references into UTF-8. Each case runs a fresh VarRunner with a parameter
 * map, then reads the variable r and the runner's log. A refused conversion must leave r as it was
 * and log exactly one line. A conversion must replace what the target cannot hold and copy
 * everything else.
 */
#include "engine/tags/var/charsetoperations.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/charset/charset.h"
#include "tests/engine/tags/var/var_test_runner.h"

namespace velmora {
namespace {

// "日本語テキスト、ＡＢＣ and ascii" in the four sets scripts can name.
const std::map<std::string, std::string> kJapanese = {
    {"utf8",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x81"
     "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3 and ascii"},
    {"sjis",
     "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x41\x82\x60\x82\x61\x82\x62 and ascii"},
    {"euc",
     "\xC6\xFC\xCB\xDC\xB8\xEC\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA1\xA2\xA3\xC1\xA3\xC2\xA3\xC3 and ascii"},
    {"jis", "\x1B$BF|K\\8l%F%-%9%H!\"#A#B#C\x1B(B and ascii"},
};

// These are the three log lines a refused convert_encoding writes: from or to missing, to unknown,
// or from unknown.
const char kMissing[] =
    "1 [var system=\"convert_encoding\"] "
    "変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
const char kUnknownTo[] =
    "1 [var system=\"convert_encoding\"] "
    "変換先文字コード(to)に未知の文字コードが指定されています。";
const char kUnknownFrom[] =
    "1 [var system=\"convert_encoding\"] "
    "変換元文字コード(from)に未知の文字コードが指定されています。";

TEST(ConvertEncoding, ConvertsJapaneseTextBetweenEveryPair) {
  // Every ordered pair of distinct sets, twelve in all, must turn one form of the text exactly
  // into the other and log nothing.
  for (const auto& [from, source] : kJapanese) {
    for (const auto& [to, expected] : kJapanese) {
      if (from == to) continue;
      test::VarRunner var;
      var.Run(
          {{"name", "r"}, {"system", "convert_encoding"}, {"source", source}, {"from", from}, {"to", to}});
      EXPECT_EQ(var.variables.GetString("r"), expected) << from << " to " << to;
      EXPECT_TRUE(var.log.empty());
    }
  }
}

TEST(ConvertEncoding, RefusesMissingSameOrUnknownSets) {
  // An absent name and an empty one differ, since an empty name is present but unknown. Names are
  // case-sensitive, and utf-8 is not utf8. An unknown from is reported before an unknown to, and
  // converting a set to itself counts as an unknown to.
  const struct {
    const char* from;  // null: absent
    const char* to;
    const char* logged;
  } cases[] = {
      {"sjis", nullptr, kMissing},    {nullptr, "utf8", kMissing},      {nullptr, nullptr, kMissing},
      {"sjis", "sjis", kUnknownTo},   {"utf8", "utf-8", kUnknownTo},    {"euc", "", kUnknownTo},
      {"euc", "euc", kUnknownTo},     {"jis", "jis", kUnknownTo},       {"utf8", "utf8", kUnknownTo},
      {"SJIS", "utf8", kUnknownFrom}, {"latin1", "nope", kUnknownFrom}, {"", "", kUnknownFrom},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.variables.SetString("r", "before");
    CScriptBlock::Params params = {{"name", "r"}, {"system", "convert_encoding"}, {"source", "abc"}};
    if (c.from) params["from"] = c.from;
    if (c.to) params["to"] = c.to;
    var.Run(params);
    // A refused conversion leaves r untouched.
    EXPECT_EQ(var.variables.GetString("r"), "before");
    EXPECT_EQ(var.log, std::vector<std::string>{c.logged})
        << (c.from ? c.from : "-") << " " << (c.to ? c.to : "-");
  }
}

TEST(ConvertEncoding, ReplacesWhatTheTargetLacksAndKeepsTheRest) {
  test::VarRunner var;
  // "é" has no Shift_JIS code; 0xFF is no UTF-8 at all.
  var.Run({{"name", "r"},
           {"system", "to_sjis"},
           {"source",
            "a\xC3\xA9\xE3\x81\x82\xFF"
            "b"}});
  // Each unmappable or invalid byte becomes one ?, while the character that Shift_JIS can hold
  // keeps its two bytes.
  EXPECT_EQ(var.variables.GetString("r"), "a?\x82\xA0?b");
  // A lead byte cut off by the end of the text.
  var.Run({{"name", "r"}, {"system", "to_utf8"}, {"source", "\x82\xA0\x82"}});
  // The lone lead byte at the end becomes a three-byte replacement sequence after the converted
  // character.
  EXPECT_EQ(var.variables.GetString("r"), "\xE3\x81\x82\xEF\xBF\xBD");
  // In JIS the replacement leaves the double-byte run, which resumes after it.
  var.Run({{"name", "r"},
           {"system", "convert_encoding"},
           {"source", "\x82\xA0\x87\x40\x82\xA2"},
           {"from", "sjis"},
           {"to", "jis"}});
  EXPECT_EQ(var.variables.GetString("r"), "\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B");
}

TEST(ToUtf8AndToSjis, ConvertBetweenShiftJisAndUtf8) {
  const struct {
    const char* system;
    std::string source;
    std::string expected;
  } cases[] = {
      {"to_utf8", kJapanese.at("sjis"), kJapanese.at("utf8")},
      {"to_sjis", kJapanese.at("utf8"), kJapanese.at("sjis")},
      {"to_utf8", "plain ASCII ~\\", "plain ASCII ~\\"},
      {"to_sjis", "plain ASCII ~\\", "plain ASCII ~\\"},
      {"to_utf8", "", ""},
      {"to_utf8", "\x87\x40", "\xE2\x91\xA0"},  // the NEC circled one of code page 932
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.Run({{"name", "r"}, {"system", c.system}, {"source", c.source}});
    EXPECT_EQ(var.variables.GetString("r"), c.expected) << c.system << " " << c.source;
  }
}

std::string References(const std::string& source) {
  // Runs the reference conversion with a callback that accepts every value, and checks that ended
  // stays false.
  bool ended = false;
  std::string converted = CharacterReferencesToUtf8(
      source, [](uint64_t) { return true; }, &ended);
  EXPECT_FALSE(ended);
  return converted;
}

// Written without a converter, every code unit comes out as the converter writes it.
TEST(CharacterReferenceToUtf8, WritesEveryCodeUnitAsTheConverterDoes) {
  // Unit 0 and the surrogate range are left out; 0 is tested separately as a reference that yields
  // the replacement.
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    // The two bytes hold the unit in little-endian order, to match the UTF-16LE source name.
    const char utf16[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    std::string converted;
    ASSERT_FALSE(platform::ConvertCharset(std::string(utf16, 2), "UTF-16LE", "UTF-8", converted,
                                          platform::InvalidInput::kStop));
    ASSERT_EQ(References("&#" + std::to_string(unit) + ";"), converted) << unit;
  }
}

TEST(CharacterReferenceToUtf8, ReplacesNumericReferences) {
  // Values are cut to their low 16 bits: 0x1F600 keeps 0xF600, and 65536 keeps 0, which gives the
  // replacement just as 0 does. 99999999999 saturates to 0xFFFFFFFF and so keeps 0xFFFF.
  const std::pair<std::string, std::string> cases[] = {
      {"&#12354;", "\xE3\x81\x82"},
      {"&#x3042;", "\xE3\x81\x82"},
      {"&#X3042;", "\xE3\x81\x82"},
      {"a&#65;b", "aAb"},
      {"&#65", "A"},
      {"&#65x", "A"},  // whatever ends the digits is consumed
      {"&amp;&lt;", "&amp;&lt;"},
      {"&#x1F600;", "\xEF\x98\x80"},  // cut to the code unit 0xF600
      {"&#;", "&#;"},                 // no digits: no reference
      {"&#x;", "&#x;"},
      {"&#", "&#"},
      {"a&", "a&"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#xD83D;&#xDE00;", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not combined
      {"&#65536;", "\xEF\xBF\xBD"},                      // low 16 bits 0
      {"&#99999999999;", "\xEF\xBF\xBF"},                // strtoul saturates at 0xFFFFFFFF
      {"\x82\xA0&#38;\x82\xA0", "\x82\xA0&\x82\xA0"},    // other bytes are copied as they are
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(References(source), expected) << source;
  }
  // The var tag reaches the same conversion through the character_reference_to_utf8 operation.
  test::VarRunner var;
  var.Run({{"name", "r"}, {"system", "character_reference_to_utf8"}, {"source", "&#x41;&#x42;"}});
  EXPECT_EQ(var.variables.GetString("r"), "AB");
}

}  // namespace
}  // namespace velmora
