/*
 * Checks ParseCommandLine, which splits text on blanks into switches led by / or -, each with an
 * optional following value, plus numbered positional arguments, writing into a map that may
 * already hold keys. It also checks that JoinCommandLine quotes arguments so parsing its output
 * gives them back.
 */
#include "engine/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using Map = CDynamicVariables::StringMap;

Map Parsed(const char* text) {
  Map map;
  ParseCommandLine(text, map);
  return map;
}

TEST(ParseCommandLine, ReadsSwitchesValuesAndPositions) {
  struct Case {
    const char* text;
    Map expected;
  };
  // Positions count from 0 only over words that are not switch values; an all-blank line yields
  // one empty position 0 while empty text yields nothing, and a repeated switch keeps its last
  // value.
  const Case cases[] = {
      {"/fsr", {{"fsr", ""}}},
      {"-x 5 a 'b c'", {{"x", "5"}, {"0", "a"}, {"1", "b c"}}},
      {"/s /p 1234", {{"s", ""}, {"p", "1234"}}},
      {"/a -5", {{"a", ""}, {"5", ""}}},  // a value never starts with a slash or minus
      {"   ", {{"0", ""}}},
      {"", {}},
      {"/fsr ", {{"fsr", ""}}},
      {"a  b", {{"0", "a"}, {"1", "b"}}},
      {"/title \"My Game\" next", {{"title", "My Game"}, {"0", "next"}}},
      {"'unterminated value", {{"0", "unterminated value"}}},
      {"/k \"a'b\"", {{"k", "a'b"}}},
      {"a\tb", {{"0", "a\tb"}}},  // only the blank separates
      {"/ x", {{"", "x"}}},       // an empty switch name
      {"/s 1 /s 2 /S", {{"s", "2"}, {"S", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << "[" << c.text << "]";
}

TEST(ParseCommandLine, OverwritesExistingKeys) {
  Map map = {{"x", "old"}, {"keep", "1"}};
  ParseCommandLine("/x new", map);
  EXPECT_EQ(map, (Map{{"x", "new"}, {"keep", "1"}}));
  // A null text leaves the map as it was.
  ParseCommandLine(nullptr, map);
  EXPECT_EQ(map.size(), 2u);
}

TEST(JoinCommandLine, QuotesWhatTheParserWouldSplit) {
  const std::vector<std::string> arguments = {"/fsr", "-x", "two words", "", "say \"hi there\"", "plain"};
  std::string text = JoinCommandLine(arguments);
  // Empty arguments and ones holding blanks get double quotes; one that holds double quotes gets
  // single quotes.
  EXPECT_EQ(text, "/fsr -x \"two words\" \"\" 'say \"hi there\"' plain");
  EXPECT_EQ(Parsed(text.c_str()),
            (Map{{"fsr", ""}, {"x", "two words"}, {"0", ""}, {"1", "say \"hi there\""}, {"2", "plain"}}));
  EXPECT_EQ(JoinCommandLine({}), "");
}

}  // namespace
}  // namespace velmora
