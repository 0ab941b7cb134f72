#include "classes/string/bytesearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velmora {
namespace {

struct Search {
  size_t found;
  uint64_t work;
};

Search Find(const std::string& text, const std::string& pattern) {
  uint64_t work = 0;
  bool ended = true;
  const size_t found = ByteSearch::Find(
      text, pattern,
      [&work](uint64_t bytes) {
        work += bytes;
        return true;
      },
      &ended);
  EXPECT_FALSE(ended);
  return {found, work};
}

// Short and long patterns over small alphabets, where periodic patterns and near
// matches abound, give what std::string::find gives.
TEST(ByteSearch, FindsWhatFindFinds) {
  std::mt19937 random(54);
  for (int round = 0; round < 30000; ++round) {
    const char letters = static_cast<char>(1 + random() % 3);
    const bool longPattern = round % 3 == 0;
    auto text = [&](size_t longest) {
      std::string made(random() % (longest + 1), ' ');
      for (char& c : made) c = static_cast<char>('a' + random() % letters);
      return made;
    };
    const std::string pattern =
        longPattern ? std::string(ByteSearch::kShortPattern + random() % 8, 'a') + text(8) : text(6);
    const std::string source = text(longPattern ? 700 : 40);
    // Found where it stands, too.
    std::string planted = source;
    planted.insert(planted.size() / 2, pattern);
    for (const std::string& haystack : {source, planted})
      ASSERT_EQ(Find(haystack, pattern).found, haystack.find(pattern)) << round << " " << pattern.size();
  }
  EXPECT_EQ(Find("abc", "").found, 0u);
  EXPECT_EQ(Find("", "").found, 0u);
  EXPECT_EQ(Find("", "a").found, std::string::npos);
  EXPECT_EQ(Find("\x82\xA0\x82\xA2", "\xA0\x82").found, 1u);
}

// The texts that make find compare the pattern again at every offset cost a few times
// their length here: a search over a window that the text's end cuts short, a search
// for a long pattern, and a periodic one.
TEST(ByteSearch, WorkGrowsWithTheLengthsNotTheirProduct) {
  const std::string text(1u << 20, 'a');
  const std::string patterns[] = {
      std::string(200, 'a') + "b",
      std::string(64u << 10, 'a') + "b",
      "b" + std::string(64u << 10, 'a'),
      std::string(32u << 10, 'a') + "b" + std::string(32u << 10, 'a'),
  };
  for (const std::string& pattern : patterns) {
    const Search search = Find(text, pattern);
    EXPECT_EQ(search.found, std::string::npos) << pattern.size();
    EXPECT_GT(search.work, text.size() / 4) << pattern.size();
    EXPECT_LT(search.work, 4 * (text.size() + pattern.size())) << pattern.size();
  }
}

TEST(ByteSearch, EndsWhenTheCountSaysSo) {
  const std::string text(4u << 20, 'a');
  for (const std::string& pattern : {std::string("ab"), std::string(1000, 'a') + "b"}) {
    int counts = 0;
    bool ended = false;
    EXPECT_EQ(ByteSearch::Find(
                  text, pattern, [&counts](uint64_t) { return ++counts < 2; }, &ended),
              std::string::npos);
    EXPECT_TRUE(ended);
    EXPECT_EQ(counts, 2);
  }
}

}  // namespace
}  // namespace velmora
