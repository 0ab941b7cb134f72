/*
 * Tests the var tag's string operations (length, find, substr, implode and explode), each case on
 * a fresh test::VarRunner store whose log is checked. Lengths and offsets count bytes, so a
 * double-byte character counts two and may be matched inside or split. substr leaves the target
 * unchanged and logs one fixed line when position or length is negative or runs past the source.
 * explode undoes escapes and implode joins elements as they are stored.
 */
#include "engine/tags/var/stringoperations.h"

#include <gtest/gtest.h>

#include "tests/engine/tags/var/var_test_runner.h"

namespace velmora {
namespace {

// Log lines are compared verbatim: kNegative when position or length is below zero, kBeyond when
// their sum passes the source's byte length.
const char kNegative[] = "1 positionパラメータまたはlengthパラメータに負の値が設定されています。";
const char kBeyond[] =
    "1 positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";

// A double-byte pair plus "a" counts 3, and a three-byte UTF-8 sequence also counts 3.
TEST(Length, CountsBytes) {
  const std::pair<std::string, int32_t> cases[] = {{"", 0},
                                                   {"abc", 3},
                                                   {"\x82\xA0"
                                                    "a",
                                                    3},
                                                   {"\xE3\x81\x82", 3}};
  for (const auto& [source, expected] : cases) {
    test::VarRunner var;
    var.Run({{"name", "n"}, {"system", "length"}, {"source", source}});
    EXPECT_EQ(var.variables.GetInt("n"), expected) << source;
  }
}

// An empty search string matches at 0, even in an empty source; no match gives -1.
TEST(Find, GivesTheFirstByteOffset) {
  const struct {
    std::string source;
    std::string string;
    int32_t expected;
  } cases[] = {
      {"abcabc", "ca", 2},
      {"abc", "", 0},
      {"", "", 0},
      {"abc", "x", -1},
      {"", "a", -1},
      {"\x82\xA0\x82\xA2", "\xA0\x82", 1},  // a match may start inside a double-byte character
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.Run({{"name", "n"}, {"system", "find"}, {"source", c.source}, {"string", c.string}});
    EXPECT_EQ(var.variables.GetInt("n"), c.expected) << c.source << " / " << c.string;
  }
}

// s is preset to "before", so a rejected cut shows as an unchanged variable. With neither position
// nor length given, the result is empty. 2147483647 + 2147483647 must be reported as beyond rather
// than wrap negative and pass.
TEST(Substr, CutsBytesOrLogsWhyNot) {
  const struct {
    const char* source;
    const char* position;  // null: absent
    const char* length;
    const char* expected;  // null: nothing stored
    const char* logged;
  } cases[] = {
      {"abc", "1", "2", "bc", nullptr},
      {"abc", "0", "3", "abc", nullptr},
      {"abc", "3", "0", "", nullptr},
      {"abc", nullptr, nullptr, "", nullptr},
      {"\x82\xA0\x82\xA2", "1", "2", "\xA0\x82", nullptr},  // may split a double-byte character
      {"abc", "2", "2", nullptr, kBeyond},
      {"abc", "4", "0", nullptr, kBeyond},
      {"abc", "-1", "1", nullptr, kNegative},
      {"abc", "0", "-1", nullptr, kNegative},
      {"abc", "2147483647", "2147483647", nullptr, kBeyond},  // the sum must not wrap
      {"abc", "1", "2147483647", nullptr, kBeyond},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.variables.SetString("s", "before");
    CScriptBlock::Params params = {{"name", "s"}, {"system", "substr"}, {"source", c.source}};
    if (c.position) params["position"] = c.position;
    if (c.length) params["length"] = c.length;
    var.Run(params);
    std::string label = std::string(c.position ? c.position : "-") + "," + (c.length ? c.length : "-");
    EXPECT_EQ(var.variables.GetString("s"), c.expected ? c.expected : "before") << label;
    if (c.logged) {
      EXPECT_EQ(var.log, std::vector<std::string>{c.logged}) << label;
    } else {
      EXPECT_TRUE(var.log.empty()) << label;
    }
  }
}

// a.size says 3 but only two elements are set, so the missing third joins as "" and the default
// delimiter leaves a trailing comma. A missing array reads like an empty one, and without a source
// r keeps "before".
TEST(Implode, JoinsTheElementsOfAnArray) {
  const struct {
    const char* description;
    CScriptBlock::Params params;
    const char* expected;  // null: nothing stored
  } cases[] = {
      {"default delimiter", {{"source", "a"}}, "x,y\\,z,"},
      {"own delimiter", {{"source", "a"}, {"delimiter", " - "}}, "x - y\\,z - "},
      {"empty delimiter", {{"source", "a"}, {"delimiter", ""}}, "xy\\,z"},
      {"empty array", {{"source", "empty"}}, ""},
      {"no array", {{"source", "none"}}, ""},
      {"no source", {}, nullptr},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.variables.SetInt("a.size", 3);  // element 2 is missing and reads as ""
    var.variables.SetString("a.0", "x");
    var.variables.SetString("a.1", "y\\,z");
    var.variables.SetInt("empty.size", 0);
    var.variables.SetString("r", "before");
    CScriptBlock::Params params = c.params;
    params["name"] = "r";
    params["system"] = "implode";
    var.Run(params);
    EXPECT_EQ(var.variables.GetString("r"), c.expected ? c.expected : "before") << c.description;
  }
}

// Every piece is stored as text. An empty source still gives one empty piece. The escape defaults
// to a backslash and is dropped once used; an own escape makes the backslash ordinary; an empty
// delimiter splits nothing but still removes escapes.
TEST(Explode, SplitsIntoAnArray) {
  const struct {
    const char* description;
    CScriptBlock::Params params;
    std::vector<std::string> pieces;
  } cases[] = {
      {"empty source", {{"source", ""}}, {""}},
      {"trailing separator", {{"source", "a,b,"}}, {"a", "b", ""}},
      {"adjacent separators", {{"source", "a,,b"}}, {"a", "", "b"}},
      {"escaped separator", {{"source", "a\\,b,c"}}, {"a,b", "c"}},
      {"own delimiter", {{"source", "a<>b,c<>"}, {"delimiter", "<>"}}, {"a", "b,c", ""}},
      {"own escape", {{"source", "a#,b\\,c"}, {"escape", "#"}}, {"a,b\\", "c"}},
      {"no escape", {{"source", "a\\,b"}, {"escape", ""}}, {"a\\", "b"}},
      {"empty delimiter splits nothing", {{"source", "a,b\\c"}, {"delimiter", ""}}, {"a,bc"}},
      // 0x5C as the trailing byte of a Shift_JIS character is no escape
      {"double-byte character", {{"source", "\x95\x5C,x"}}, {"\x95\x5C", "x"}},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    CScriptBlock::Params params = c.params;
    params["name"] = "a";
    params["system"] = "explode";
    var.Run(params);
    ASSERT_EQ(var.variables.GetInt("a.size"), static_cast<int32_t>(c.pieces.size())) << c.description;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(var.variables.GetString("a." + std::to_string(i)), c.pieces[i]) << c.description << " " << i;
      EXPECT_TRUE(var.variables.Find("a." + std::to_string(i))->IsString());
    }
  }
}

// A shorter explode rewrites the size and the first pieces but leaves a.2 to a.4 from the earlier
// run; with no source the array is untouched.
TEST(Explode, LeavesLongerOldElementsAndNeedsASource) {
  test::VarRunner var;
  var.Run({{"name", "a"}, {"system", "explode"}, {"source", "1,2,3,4,5"}});
  var.Run({{"name", "a"}, {"system", "explode"}, {"source", "x,y"}});
  EXPECT_EQ(var.variables.GetInt("a.size"), 2);
  EXPECT_EQ(var.variables.GetString("a.1"), "y");
  EXPECT_EQ(var.variables.GetString("a.4"), "5");

  var.Run({{"name", "a"}, {"system", "explode"}});
  EXPECT_EQ(var.variables.GetInt("a.size"), 2);
}

// With the same delimiter and no escapes, explode then implode gives back the source, empty piece
// included.
TEST(Explode, ImplodeRebuildsTheText) {
  test::VarRunner var;
  var.Run({{"name", "a"}, {"system", "explode"}, {"source", "one;two;;three"}, {"delimiter", ";"}});
  var.Run({{"name", "r"}, {"system", "implode"}, {"source", "a"}, {"delimiter", ";"}});
  EXPECT_EQ(var.variables.GetString("r"), "one;two;;three");
}

}  // namespace
}  // namespace velmora
