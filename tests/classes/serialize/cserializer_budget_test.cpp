// What reading an archive may cost in memory: a count is held against what its
// elements take, out of one budget for the archive and the archives of its objects,
// and against the bound a reader knows (ReadAtMost).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/classes/serialize/serializer_test_types.h"
#include "tests/support/serializer_bytes.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// An object that takes a kilobyte in memory and nothing in an archive but its length.
struct Heavy : ISerializable {
  std::array<char, 1024> room{};
  void Save(CSerializer&) const override {}
  void Load(CSerializer&) override {}
};
using Heavies = std::vector<Heavy>;
constexpr uint64_t kHeavyCost = serializer_traits::ElementMemoryCost<Heavies>();

// The budget of an archive of `bytes` bytes.
uint64_t BudgetOf(size_t bytes) {
  return CSerializer::kMemoryPerByte * bytes + CSerializer::kMemoryFloor;
}

// As many heavy objects as the budget of the archive that holds them (and `extra`
// bytes beside) pays for.
uint32_t HeaviesWithin(size_t extra) {
  // The table (4 + 8), the count (4) and the objects (4 each) are bytes too.
  uint32_t count = 0;
  while ((count + 1) * kHeavyCost <= BudgetOf(16 + 4 * (count + 1) + extra)) ++count;
  return count;
}

struct HeavyList : ISerializable {
  Heavies list;
  void Save(CSerializer& into) const override { into.Write(list, 1); }
  void Load(CSerializer& from) override { from.Read(list, 1); }
};

// Two lists of heavy objects, each in an object of its own.
struct TwoLists : ISerializable {
  HeavyList first;
  HeavyList second;
  void Save(CSerializer& into) const override {
    into.Write(first, 1);
    into.Write(second, 2);
  }
  void Load(CSerializer& from) override {
    from.Read(first, 1);
    from.Read(second, 2);
  }
};

TEST(CSerializerBudget, ACountWhoseElementsPassTheBudgetReadsNoneAndDamagesTheArchive) {
  const uint32_t within = HeaviesWithin(0);
  ASSERT_GT(within, 100u);
  for (const uint32_t count : {within, within + 1}) {
    SCOPED_TRACE(count);
    const Bytes bytes = test::ArchiveBytes([&](CSerializer& s) { s.Write(Heavies(count), 1); });
    ASSERT_EQ(bytes.size(), 16 + 4 * count);
    CSerializer reader;
    reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Heavies read(3);
    reader.Read(read, 1);
    const bool fits = count == within;
    EXPECT_EQ(read.size(), fits ? count : 3u);
    EXPECT_EQ(reader.IsDamaged(), !fits);
    EXPECT_FALSE(reader.IsOverBound());
  }
}

TEST(CSerializerBudget, TheArchivesOfObjectsDrawOnTheOuterArchivesBudget) {
  const uint32_t half = HeaviesWithin(0) / 2 + 100;
  TwoLists written;
  written.first.list.resize(half);
  written.second.list.resize(half);
  const Bytes both = test::ArchiveBytes([&](CSerializer& s) { s.Write(written, 1); });
  CSerializer reader;
  reader.SetData(both.data(), static_cast<uint32_t>(both.size()));
  TwoLists read;
  reader.Read(read, 1);
  EXPECT_EQ(read.first.list.size(), half);
  EXPECT_TRUE(read.second.list.empty());
  EXPECT_TRUE(reader.IsDamaged());

  // Each list alone fits; a new SetData starts a new budget.
  written.second.list.clear();
  const Bytes one = test::ArchiveBytes([&](CSerializer& s) { s.Write(written, 1); });
  for (int round = 0; round < 2; ++round) {
    reader.SetData(one.data(), static_cast<uint32_t>(one.size()));
    TwoLists again;
    reader.Read(again, 1);
    EXPECT_EQ(again.first.list.size(), half);
    EXPECT_FALSE(reader.IsDamaged());
  }
}

TEST(CSerializerBudget, ALongTextIsPaidForFromTheSameBudget) {
  // Heavy objects up to what the archive pays for, then a text longer than what they
  // left: the text is not read. Without the objects it is.
  const std::string text(4096, 'x');
  const size_t textBytes = 8 + 4 + text.size();
  const uint32_t count = HeaviesWithin(textBytes);
  const uint64_t left = BudgetOf(16 + 4 * count + textBytes) - count * kHeavyCost;
  ASSERT_LT(left, text.size() + 1);
  for (const bool withObjects : {true, false}) {
    SCOPED_TRACE(withObjects);
    const Bytes bytes = test::ArchiveBytes([&](CSerializer& s) {
      s.Write(Heavies(withObjects ? count : 0), 1);
      s.Write(text, 2);
    });
    CSerializer reader;
    reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Heavies objects;
    std::string read = "kept";
    reader.Read(objects, 1);
    reader.Read(read, 2);
    EXPECT_EQ(read, withObjects ? "kept" : text);
    EXPECT_EQ(reader.IsDamaged(), withObjects);
  }
}

TEST(CSerializerBudget, WhatTheWritersWriteReadsWholeEvenWhereItTakesTheMostMemory) {
  // Small numbers in sets, short names with empty texts, empty texts in a list: the
  // most memory per byte of archive that written values take.
  std::set<int32_t> numbers;
  for (int32_t i = 0; i < 300000; ++i) numbers.insert(i);
  std::unordered_map<std::string, std::string> names;
  for (int32_t i = 0; i < 100000; ++i) names[std::to_string(i)] = "";
  const std::vector<std::string> empties(300000);
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    const Bytes bytes = test::ArchiveBytes([&](CSerializer& s) {
      if (which == 0) s.Write(numbers, 1);
      if (which == 1) s.Write(names, 1);
      if (which == 2) s.Write(empties, 1);
    });
    CSerializer reader;
    reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::set<int32_t> readNumbers;
    std::unordered_map<std::string, std::string> readNames;
    std::vector<std::string> readEmpties;
    if (which == 0) reader.Read(readNumbers, 1);
    if (which == 1) reader.Read(readNames, 1);
    if (which == 2) reader.Read(readEmpties, 1);
    EXPECT_FALSE(reader.IsDamaged());
    EXPECT_EQ(readNumbers.size() + readNames.size() + readEmpties.size(), which == 1 ? 100000u : 300000u);
  }
}

struct AtMostCase {
  const char* description;
  std::vector<int32_t> written;  // empty with `absent`
  bool absent;
  size_t cutBytes;  // taken off the archive's end
  uint32_t maxCount;
  std::deque<int32_t> expected;
  bool damaged;
  bool overBound;
};

TEST(CSerializerReadAtMost, ACountOverTheBoundReadsNothingAndSaysSo) {
  const AtMostCase cases[] = {
      {"at the bound", {1, 2, 3}, false, 0, 3, {1, 2, 3}, false, false},
      {"under the bound", {1, 2}, false, 0, 3, {1, 2}, false, false},
      {"over the bound", {1, 2, 3, 4}, false, 0, 3, {9}, true, true},
      {"absent", {}, true, 0, 3, {9}, false, false},
      {"cut short within the bound", {1, 2, 3}, false, 4, 3, {1, 2}, true, false},
  };
  for (const AtMostCase& c : cases) {
    SCOPED_TRACE(c.description);
    Bytes bytes = test::ArchiveBytes([&](CSerializer& s) {
      s.Write(int32_t{7}, 2);
      if (!c.absent) s.Write(std::deque<int32_t>(c.written.begin(), c.written.end()), 1);
    });
    bytes.resize(bytes.size() - c.cutBytes);
    CSerializer reader;
    reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::deque<int32_t> read{9};
    reader.ReadAtMost(read, 1, c.maxCount);
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(reader.IsDamaged(), c.damaged);
    EXPECT_EQ(reader.IsOverBound(), c.overBound);
    EXPECT_EQ(reader.HasField(1), !c.absent);
  }
}

// Reads its list no longer than two.
struct Bounded : ISerializable {
  std::vector<test::Inner> list;
  void Save(CSerializer& into) const override { into.Write(list, 1); }
  void Load(CSerializer& from) override { from.ReadAtMost(list, 1, 2); }
};

TEST(CSerializerReadAtMost, ABoundPassedInsideAnObjectIsTheOuterArchivesToo) {
  Bounded written;
  written.list.resize(3);
  const Bytes bytes = test::ArchiveBytes([&](CSerializer& s) {
    s.Write(written, 1);
    s.Write(int32_t{5}, 2);
  });
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Bounded read;
  int32_t after = 0;
  reader.Read(read, 1);
  reader.Read(after, 2);
  EXPECT_TRUE(read.list.empty());
  EXPECT_EQ(after, 5);
  EXPECT_TRUE(reader.IsDamaged());
  EXPECT_TRUE(reader.IsOverBound());
  // Damage of another kind is no bound passed.
  Bytes cut = test::ArchiveBytes([&](CSerializer& s) { s.Write(test::SampleOuter(), 1); });
  cut.resize(cut.size() - 3);
  reader.SetData(cut.data(), static_cast<uint32_t>(cut.size()));
  test::Outer outer;
  reader.Read(outer, 1);
  EXPECT_TRUE(reader.IsDamaged());
  EXPECT_FALSE(reader.IsOverBound());
}

}  // namespace
}  // namespace velmora
