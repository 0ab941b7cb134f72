// Texts escaped for the splitter come back from it whole, whichever one-byte separator
// and escape it is given.
#include "classes/string/splitescape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/string/mbstring.h"

namespace velmora {
namespace {

TEST(AppendEscapedForSplit, EachTextComesBackWholeFromTheSplitter) {
  // Separators, escapes, characters whose trailing byte is one of them, lone lead bytes
  // before them and at the end, line breaks after an escape.
  const std::vector<std::string> texts = {
      "",       "plain",         ",",
      "\\",     "a,b\\c,",       "\x83\x5C,\x83\x5C",
      "\x82,",  "\x82\\x",       "\x82\x82\x82,",
      "\\\n\n", "end\x82",       "\x82|\x82^",
      "|^|",    "\xE3\x81\x82,",
  };
  struct Case {
    char separator;
    char escape;
  };
  // The second pair are bytes that also trail a lead byte.
  for (const Case& c : {Case{',', '\\'}, Case{'|', '^'}}) {
    SCOPED_TRACE(std::string(1, c.separator) + c.escape);
    for (const std::string& first : texts) {
      for (const std::string& second : texts) {
        std::string joined;
        AppendEscapedForSplit(joined, first, c.separator, c.escape);
        joined += c.separator;
        AppendEscapedForSplit(joined, second, c.separator, c.escape);
        std::vector<std::string> back;
        SplitString(joined.c_str(), back, std::string(1, c.separator), std::string(1, c.escape));
        EXPECT_EQ(back, (std::vector<std::string>{first, second})) << first << " / " << second;
      }
    }
  }
}

TEST(AppendEscapedForSplit, OnlyWhatTheSplitterWouldTakeIsEscaped) {
  std::string out = "kept:";
  AppendEscapedForSplit(out, "a,b\\c \x83\x5C \x82, end\x82", ',', '\\');
  EXPECT_EQ(out, "kept:a\\,b\\\\c \x83\x5C \\\x82\\, end\x82");
}

}  // namespace
}  // namespace velmora
