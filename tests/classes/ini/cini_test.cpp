#include "classes/ini/cini.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

CIni Parsed(const char* text) {
  CIni ini;
  ini.Parse(text);
  return ini;
}

TEST(CIni, ReadsTypedValuesFromASection) {
  CIni ini =
      Parsed("[WINDOWS]\r\nWIDTH = 800\r\nTITLE=My Game \r\nNEG=-3\r\nWORD=true\r\nHEX=0x10\r\nLAST=7");
  EXPECT_EQ(ini.GetInt("WINDOWS", "WIDTH"), 800);
  EXPECT_EQ(ini.GetString("WINDOWS", "TITLE"), "My Game");
  EXPECT_TRUE(ini.GetBool("WINDOWS", "NEG"));
  EXPECT_FALSE(ini.GetBool("WINDOWS", "WORD", true));
  EXPECT_EQ(ini.GetInt("WINDOWS", "HEX", 5), 0);
  EXPECT_EQ(ini.GetInt("WINDOWS", "LAST"), 7);  // no final line break
  EXPECT_EQ(ini.GetInt("WINDOWS", "MISSING", 9), 9);
  EXPECT_EQ(ini.GetString("NOWHERE", "WIDTH", "d"), "d");
  EXPECT_EQ(ini.GetString("windows", "WIDTH"), "");  // names keep their case
}

TEST(CIni, EmptyValuesAreStoredButNumbersFallBack) {
  CIni ini = Parsed("[S]\nk=\n");
  EXPECT_EQ(ini.GetString("S", "k", "default"), "");
  EXPECT_EQ(ini.GetInt("S", "k", 42), 42);
  EXPECT_TRUE(ini.GetBool("S", "k", true));
}

TEST(CIni, FollowsTheParserRules) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* value;  // null: the key must be absent
  };
  const Case cases[] = {
      // Comments only at the start of a line; ";" elsewhere is data.
      {"[S]\n  ; note\nk=v ; not a comment\n", "S", "k", "v ; not a comment"},
      {"[S]\n;k=v\n", "S", "k", nullptr},
      // No escapes in values; CR is dropped anywhere in a value.
      {"[S]\nk=a\\b=c\r\n", "S", "k", "a\\b=c"},
      {"[S]\nk=a\rb\n", "S", "k", "ab"},
      // Escapes in section names and keys.
      {"[a\\]b]\nk=1\n", "a]b", "k", "1"},
      {"[S]\nk\\=x=1\n", "S", "k=x", "1"},
      // Keys before any header belong to the section "".
      {"k=1\n[S]\n", "", "k", "1"},
      // Text after "]" starts a new line in that section.
      {"[S] k=v\n", "S", "k", "v"},
      // Blanks inside brackets are kept.
      {"[ S ]\nk=1\n", " S ", "k", "1"},
      // A line without "=" runs on into the next key.
      {"[S]\nnoequals\nk=v\n", "S", "noequals\nk", "v"},
      // Later values and later headers win.
      {"[S]\nk=1\nk=2\n", "S", "k", "2"},
      {"[S]\na=1\n[S]\nb=2\n", "S", "a", nullptr},
      // Double-byte keys whose trailing byte is "=" or "\" are read whole.
      {"[S]\n\x81\x3D=x\n", "S", "\x81\x3D", "x"},
      {"[S]\n\x83\x5C"
       "a=y\n",
       "S",
       "\x83\x5C"
       "a",
       "y"},
      {"[S]\nk=\x83\x5C\n", "S", "k", "\x83\x5C"},
  };
  for (const Case& c : cases) {
    CIni ini = Parsed(c.text);
    const auto& sections = ini.GetSections();
    auto section = sections.find(c.section);
    if (!c.value) {
      EXPECT_TRUE(section == sections.end() || !section->second.count(c.key)) << c.text;
      continue;
    }
    ASSERT_NE(section, sections.end()) << c.text;
    auto key = section->second.find(c.key);
    ASSERT_NE(key, section->second.end()) << c.text;
    EXPECT_EQ(key->second, c.value) << c.text;
  }
}

TEST(CIni, AHeaderAlwaysLeavesAnEmptySection) {
  CIni ini = Parsed("[S]\n");
  EXPECT_EQ(ini.GetSections().count(""), 1u);
  EXPECT_EQ(ini.GetSections().count("S"), 1u);
}

TEST(CIni, ParsingAgainDiscardsEverything) {
  CIni ini = Parsed("[A]\nx=1\n");
  ini.Parse("[B]\ny=2\n");
  EXPECT_EQ(ini.GetString("A", "x", "gone"), "gone");
  EXPECT_EQ(ini.GetInt("B", "y"), 2);
}

TEST(CIni, TextsCutOffMidEscapeOrCharacterStayInBounds) {
  const char* texts[] = {"[S]\nk\\", "[S\\", "[S]\nk=\x83", "\x83", "[\x83", ";\x83"};
  for (const char* text : texts) Parsed(text);  // no read past the NUL (checked under sanitizers)
  EXPECT_EQ(Parsed("[S]\nk=\x83").GetString("S", "k"), "\x83");
}

}  // namespace
}  // namespace velmora
