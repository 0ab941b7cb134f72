#include "classes/base/sharedmap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using Map = SharedMap<int, int>;

std::vector<std::pair<int, int>> Entries(const Map& map) {
  std::vector<std::pair<int, int>> entries;
  for (const auto& [key, value] : map) entries.emplace_back(key, value);
  return entries;
}

std::vector<std::pair<int, int>> Entries(const std::map<int, int>& map) {
  return std::vector<std::pair<int, int>>(map.begin(), map.end());
}

// Random sets and erasures, with a copy taken now and then: every copy stays what the
// standard map was when it was taken, and finds what it holds.
TEST(SharedMapTest, CopiesKeepWhatTheyHeldWhileTheOriginalChanges) {
  std::mt19937 random(7);
  Map map;
  std::map<int, int> expected;
  std::vector<std::pair<Map, std::map<int, int>>> copies;
  for (int step = 0; step < 20000; ++step) {
    const int key = static_cast<int>(random() % 500);
    if (random() % 3 == 0) {
      EXPECT_EQ(map.erase(key), expected.erase(key));
    } else {
      map.Set(key, step);
      expected[key] = step;
    }
    if (step % 997 == 0) copies.emplace_back(map, expected);
  }
  copies.emplace_back(map, expected);
  for (const auto& [copy, held] : copies) {
    ASSERT_EQ(copy.size(), held.size());
    EXPECT_EQ(Entries(copy), Entries(held));
    for (int key = -1; key <= 500; ++key) {
      auto found = copy.find(key);
      ASSERT_EQ(found != copy.end(), held.count(key) == 1) << key;
      if (found == copy.end()) continue;
      EXPECT_EQ(found->second, held.at(key));
      // The walk goes on from a found entry to the next one.
      auto next = held.upper_bound(key);
      ++found;
      EXPECT_EQ(found == copy.end(), next == held.end());
      if (next != held.end()) {
        EXPECT_EQ(found->first, next->first);
      }
    }
  }
}

// Keys that arrive in order are the worst case of an unbalanced tree: the walk's path,
// which has a fixed size, holds them because the tree stays balanced.
TEST(SharedMapTest, KeysInOrderStayBalanced) {
  for (const bool rising : {true, false}) {
    Map map;
    const int count = 1 << 13;
    for (int i = 0; i < count; ++i) map.Set(rising ? i : -i, i);
    int walked = 0;
    int previous = -count - 1;
    for (const auto& [key, value] : map) {
      EXPECT_LT(previous, key);
      previous = key;
      ++walked;
    }
    EXPECT_EQ(walked, count);
    for (int i = 0; i < count; i += 2) map.erase(rising ? i : -i);
    EXPECT_EQ(map.size(), static_cast<size_t>(count / 2));
    EXPECT_EQ(Entries(map).size(), static_cast<size_t>(count / 2));
  }
}

// An equal key keeps the key stored first, as a standard map does.
TEST(SharedMapTest, EqualKeysKeepTheirFirstSpelling) {
  struct ByLength {
    bool operator()(const std::string& a, const std::string& b) const { return a.size() < b.size(); }
  };
  SharedMap<std::string, int, ByLength> map;
  map.Set("ab", 1);
  map.Set("xy", 2);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, "ab");
  EXPECT_EQ(map.begin()->second, 2);
  EXPECT_EQ(map.find("zz")->first, "ab");
  EXPECT_EQ(map.erase("--"), 1u);
  EXPECT_TRUE(map.empty());
}

// A copy and a change after it share every value but those on the changed key's path:
// a change costs a logarithm of the map, not the map.
TEST(SharedMapTest, AChangeToACopyCopiesOnlyThePathToItsKey) {
  SharedMap<int, std::shared_ptr<int>> map;
  const int count = 10000;
  for (int i = 0; i < count; ++i) map.Set(i, std::make_shared<int>(i));
  const auto copy = map;
  map.Set(count, std::make_shared<int>(count));
  map.erase(count / 2);
  int copied = 0;
  for (const auto& [key, value] : copy) copied += value.use_count() > 1;
  // Two paths of a tree of height at most 1.44 log2(10002), about 19.
  EXPECT_LE(copied, 40);
  EXPECT_EQ(copy.size(), static_cast<size_t>(count));
  EXPECT_EQ(map.size(), static_cast<size_t>(count));
  map.clear();
  for (const auto& [key, value] : copy) EXPECT_EQ(value.use_count(), 1);
}

}  // namespace
}  // namespace velmora
