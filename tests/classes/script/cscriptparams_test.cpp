#include "classes/script/cscriptparams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/support/serializer_bytes.h"

namespace velmora {
namespace {

using Map = std::map<std::string, std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const CScriptParams& params) {
  return Entries(params.begin(), params.end());
}
Entries EntriesOf(const Map& map) {
  return Entries(map.begin(), map.end());
}

// Keys that sort differently by their first byte, by a later byte, by length, and as
// unsigned bytes (0x82 after 'z', "\v" before everything printable).
const char* const kKeys[] = {"",  "0",        "1",  "10",      "a",      "ab",   "abc", "b",
                             "z", "\x82\xa0", "\v", "\vindex", "\vgoto", "data", "dat"};

std::string RandomKey(std::mt19937& random) {
  return kKeys[random() % (sizeof kKeys / sizeof kKeys[0])];
}

// The store against std::map under the same random operations: same entries in the
// same order and the same answers after every step; in storage of its own, in lent
// room, and in lent room whose first place is kept free.
TEST(CScriptParams, BehavesAsAMapOfStrings) {
  std::mt19937 random(33);
  for (int round = 0; round < 300; ++round) {
    alignas(CScriptParams::value_type) unsigned char room[4 * sizeof(CScriptParams::value_type)];
    CScriptParams params;
    if (round % 3 != 0)
      params.UseStorage(reinterpret_cast<CScriptParams::value_type*>(room), 4, round % 3 == 2);
    Map map;
    for (int step = 0; step < 40; ++step) {
      const std::string key = RandomKey(random);
      const std::string value = std::to_string(random() % 100) + std::string(random() % 3 * 10, 'v');
      switch (random() % 9) {
        case 0:
          params[key] = value;
          map[key] = value;
          break;
        case 1: {
          const auto ours = params.emplace(key, value);
          const auto theirs = map.emplace(key, value);
          EXPECT_EQ(ours.second, theirs.second);
          EXPECT_EQ(ours.first->second, theirs.first->second);
          break;
        }
        case 2:
          EXPECT_EQ(params.insert({key, value}).second, map.insert({key, value}).second);
          break;
        case 3:
          EXPECT_EQ(params.insert_or_assign(key, value).second, map.insert_or_assign(key, value).second);
          break;
        case 4:
          EXPECT_EQ(params.erase(key), map.erase(key));
          break;
        case 5: {
          auto ours = params.find(key);
          auto theirs = map.find(key);
          ASSERT_EQ(ours == params.end(), theirs == map.end());
          if (ours != params.end()) {
            EXPECT_EQ(params.erase(ours) - params.begin(), std::distance(map.begin(), map.erase(theirs)));
          }
          break;
        }
        case 6: {
          CScriptParams copy = params;
          CScriptParams moved = std::move(copy);
          EXPECT_TRUE(copy.empty());
          EXPECT_EQ(moved, params);
          CScriptParams other{{"other", "1"}};
          other.swap(moved);
          EXPECT_EQ(other, params);
          EXPECT_EQ(EntriesOf(moved), (Entries{{"other", "1"}}));
          params = other;
          break;
        }
        case 7:
          EXPECT_EQ(params.count(key), map.count(key));
          if (map.count(key)) {
            EXPECT_EQ(params.at(key.c_str()), map.at(key));
          }
          break;
        case 8:
          if (random() % 8 == 0) {
            params.clear();
            map.clear();
          }
          break;
      }
      ASSERT_EQ(EntriesOf(params), EntriesOf(map)) << "round " << round << " step " << step;
      ASSERT_EQ(params.size(), map.size());
      ASSERT_EQ(params.empty(), map.empty());
    }
  }
}

// Assigning over a store of any size, in place or not, gives the other's entries and
// leaves the other as it was.
TEST(CScriptParams, AssignedOverAnySize) {
  auto filled = [](int count, const char* value) {
    CScriptParams params;
    for (int i = 0; i < count; ++i) params[kKeys[i + 4]] = value + std::string(20, 'x');
    return params;
  };
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      const CScriptParams source = filled(from, "new");
      CScriptParams target = filled(to, "old");
      target = source;
      EXPECT_EQ(target, source) << from << " over " << to;
      EXPECT_EQ(EntriesOf(source), EntriesOf(filled(from, "new")));
    }
  }
}

// Entries built in lent room stay there and are never freed from it (AddressSanitizer
// would report a free of memory malloc never gave); a move takes the room along, a copy
// and a store that outgrows the room get storage of their own.
TEST(CScriptParams, UsesLentRoomUntilOutgrown) {
  using Entry = CScriptParams::value_type;
  alignas(Entry) unsigned char room[3 * sizeof(Entry)];
  const auto* const first = reinterpret_cast<const Entry*>(room);
  auto inRoom = [&](const CScriptParams& params) {
    return !params.empty() && &*params.begin() >= first && &*params.begin() < first + 3;
  };
  const std::string longValue(40, 'v');

  CScriptParams params{{"old", longValue}, {"older", longValue}};  // dropped, freed
  params.UseStorage(reinterpret_cast<Entry*>(room), 3);
  EXPECT_TRUE(params.empty());
  params["b"] = longValue;
  params["a"] = "1";
  params["c"] = longValue;
  EXPECT_TRUE(inRoom(params));
  const Entries expected{{"a", "1"}, {"b", longValue}, {"c", longValue}};

  const CScriptParams copy(params);
  EXPECT_FALSE(inRoom(copy));
  CScriptParams moved(std::move(params));
  EXPECT_TRUE(inRoom(moved));
  EXPECT_EQ(EntriesOf(moved), expected);

  moved["d"] = "4";
  EXPECT_FALSE(inRoom(moved));
  EXPECT_EQ(EntriesOf(moved), EntriesOf(Map{{"a", "1"}, {"b", longValue}, {"c", longValue}, {"d", "4"}}));
  EXPECT_EQ(EntriesOf(copy), expected);

  CScriptParams noRoom;
  noRoom.UseStorage(nullptr, 0);
  noRoom["a"] = "1";
  noRoom["b"] = "2";
  EXPECT_EQ(EntriesOf(noRoom), (Entries{{"a", "1"}, {"b", "2"}}));
}

// With the first place of lent room kept free, an entry that goes in front of the others
// is built there and the others stay where they are; room for one has no place to keep.
TEST(CScriptParams, BuildsAnEntryInFrontInTheFirstPlaceKeptFree) {
  using Entry = CScriptParams::value_type;
  alignas(Entry) unsigned char room[3 * sizeof(Entry)];
  auto* const first = reinterpret_cast<Entry*>(room);

  CScriptParams params;
  params.UseStorage(first, 3, true);
  params.AppendInOrder(std::string_view("b"), std::string(20, 'b'));
  params["c"] = "3";
  EXPECT_EQ(&*params.begin(), first + 1);
  params.insert_or_assign(std::string_view("\vindex"), std::string_view("12"));
  EXPECT_EQ(&*params.begin(), first);
  EXPECT_EQ(&*params.find("b"), first + 1);
  EXPECT_EQ(&*params.find("c"), first + 2);
  EXPECT_EQ(EntriesOf(params), (Entries{{"\vindex", "12"}, {"b", std::string(20, 'b')}, {"c", "3"}}));
  params["a"] = "1";  // outgrows the room
  EXPECT_EQ(EntriesOf(params),
            (Entries{{"\vindex", "12"}, {"a", "1"}, {"b", std::string(20, 'b')}, {"c", "3"}}));

  CScriptParams single;
  single.UseStorage(first, 1, true);
  single["\vindex"] = "3";
  EXPECT_EQ(&*single.begin(), first);
}

TEST(CScriptParams, BuiltFromAListKeepsTheFirstOfEqualKeys) {
  const CScriptParams params{{"b", "1"}, {"a", "2"}, {"b", "3"}};
  EXPECT_EQ(EntriesOf(params), EntriesOf(Map{{"b", "1"}, {"a", "2"}, {"b", "3"}}));
  CScriptParams more{{"a", "kept"}};
  more.insert(params.begin(), params.end());
  EXPECT_EQ(EntriesOf(more), (Entries{{"a", "kept"}, {"b", "1"}}));
}

TEST(CScriptParams, AtThrowsForAMissingKey) {
  CScriptParams params{{"a", "1"}};
  EXPECT_THROW(params.at("b"), std::out_of_range);
  EXPECT_THROW(std::as_const(params).at("b"), std::out_of_range);
  EXPECT_EQ(params.at("a"), "1");
}

TEST(CScriptParams, ArchivesAsTheMapDid) {
  const Entries cases[] = {
      {},
      {{"data", "text"}},
      {{"z", "1"}, {"\vindex", "4"}, {"0", ""}, {"\x82\xa0", "x"}, {"abc", std::string(40, 'v')}},
  };
  for (const Entries& entries : cases) {
    const Map map(entries.begin(), entries.end());
    CScriptParams params;
    for (const auto& [key, value] : entries) params[key] = value;
    const std::vector<uint8_t> written = test::ArchiveBytes([&](CSerializer& s) { s.Write(params, 4); });
    EXPECT_EQ(written, test::ArchiveBytes([&](CSerializer& s) { s.Write(map, 4); }));

    CSerializer reader;
    reader.SetData(written.data(), static_cast<uint32_t>(written.size()));
    CScriptParams read{{"stale", "x"}};
    reader.Read(read, 4);
    EXPECT_EQ(read, params);
  }

  // Written in any order and with a repeated key, as no map writes but a damaged or
  // crafted file may hold: the first value of a key stays, as a map reads it.
  Entries unordered{{"b", "1"}, {"a", "2"}, {"b", "3"}};
  // Many keys in reverse order, each twice: put in order once, not one by one.
  for (int i = 3000; i > 0; --i) {
    unordered.emplace_back("k" + std::to_string(i), "first");
    unordered.emplace_back("k" + std::to_string(i), "second");
  }
  const std::vector<uint8_t> crafted = test::ArchiveBytes([&](CSerializer& s) { s.Write(unordered, 1); });
  CSerializer reader;
  reader.SetData(crafted.data(), static_cast<uint32_t>(crafted.size()));
  CScriptParams read;
  reader.Read(read, 1);
  reader.SetData(crafted.data(), static_cast<uint32_t>(crafted.size()));
  Map map;
  reader.Read(map, 1);
  EXPECT_EQ(EntriesOf(read), EntriesOf(map));
}

// Filling in any order, then ordering once, gives what inserting one by one gives:
// emplace's answer where the first of equal keys stays, operator[]'s where the last does.
TEST(CScriptParams, AppendedThenOrderedAsInsertedOneByOne) {
  std::mt19937 random(7);
  for (const auto repeats : {CScriptParams::Repeats::kKeepFirst, CScriptParams::Repeats::kKeepLast}) {
    for (int round = 0; round < 100; ++round) {
      CScriptParams params;
      Map map;
      for (int step = random() % 30; step > 0; --step) {
        const std::string key = RandomKey(random);
        const std::string value = std::to_string(step);
        params.Append({key, value});
        if (repeats == CScriptParams::Repeats::kKeepFirst) {
          map.emplace(key, value);
        } else {
          map[key] = value;
        }
      }
      params.Order(repeats);
      EXPECT_EQ(EntriesOf(params), EntriesOf(map));
    }
  }
}

}  // namespace
}  // namespace velmora
