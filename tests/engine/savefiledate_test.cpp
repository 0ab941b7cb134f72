#include "engine/savefiledate.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FormatSaveFileDate, PutsTheDateInByTokenPairs) {
  const SaveFileDate date{2024, 3, 5, 7, 8, 9};
  const std::pair<const char*, const char*> cases[] = {
      {"", "2024/03/05 07:08:09"},
      {"yyyy/MM/dd hh:mm:ss", "2024/03/05 07:08:09"},
      {"yy.M.d h:m:s", "24.3.5 7:8:9"},
      {"MM M", "03 M"},  // a lone M stays when the pattern holds MM
      {"yyyy yy", "2024 yy"},
      {"d day", "5 5ay"},  // tokens are replaced inside words too
      {"no tokens here", "no token9 7ere"},
      {"\x83\x79yyyy",
       "\x83\x79"
       "2024"},  // 0x79 ("y") as a trailing byte is no token
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(FormatSaveFileDate(pattern, date), expected) << pattern;
  }
}

TEST(FormatSaveFileDate, TwoDigitYearsKeepTheirLeadingZero) {
  EXPECT_EQ(FormatSaveFileDate("yy", SaveFileDate{2005, 1, 1, 0, 0, 0}), "05");
  EXPECT_EQ(FormatSaveFileDate("hh:mm", SaveFileDate{2005, 1, 1, 0, 0, 0}), "00:00");
}

}  // namespace
}  // namespace velmora
