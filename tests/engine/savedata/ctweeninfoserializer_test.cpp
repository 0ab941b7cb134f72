// The character-tween records through the serializer extension that the save data
// registers: the fields with their ids and widths, lists round trip, and damaged or
// partial archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/text/ctextlayer.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/ctweeninfoserializer.h"
#include "tests/support/archive_bytes.h"

namespace velmora {
namespace {

using Info = CTextLayer::CTweenInfo;
using Infos = std::vector<Info>;

class TweenInfoSerializerTest : public ::testing::Test {
 protected:
  // The save data registers the extension when it is made.
  TweenInfoSerializerTest() : saveData_(nullptr) {}

  static std::vector<uint8_t> Written(const Infos& list) {
    CSerializer out;
    out.Write(list, 1);
    return test::ArchiveBytes(out.GetData());
  }
  static Infos Read(const std::vector<uint8_t>& bytes, Infos list = {}) {
    CSerializer in;
    in.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Read(list, 1);
    return list;
  }

  CSaveData saveData_;
};

Info Sample(int32_t n) {
  Info info;
  info.property = n % 7;
  info.entire = n % 2 == 1;
  info.ease = n;
  info.offset = -1000 * n;
  info.duration = 100 + n;
  info.delaystep = 20 * n;
  info.random = n % 3 == 0;
  info.yoyo = n - 2;
  info.out = true;
  return info;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST_F(TweenInfoSerializerTest, ARecordIsNineFieldsUnderTheirIdsAndWidthsInOrder) {
  const std::vector<uint8_t> bytes = Written({Sample(5)});
  // The outer archive: an id table of one entry (field 1), then the list: its count and
  // one object (a length and the record's own archive).
  ASSERT_EQ(Word(bytes, 0), 1u);
  const size_t list = Word(bytes, 8);
  EXPECT_EQ(Word(bytes, list), 1u);
  const size_t length = Word(bytes, list + 4);
  const std::vector<uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(list + 8), bytes.end());
  ASSERT_EQ(record.size(), length);
  // The record's id table: the fields in the order of their places, each as wide as
  // the distance to the next place.
  const uint32_t count = Word(record, 0);
  ASSERT_EQ(count, 9u);
  std::vector<std::pair<uint32_t, int32_t>> places;
  for (uint32_t i = 0; i < count; ++i)
    places.emplace_back(Word(record, 8 + 8 * i), static_cast<int32_t>(Word(record, 4 + 8 * i)));
  std::sort(places.begin(), places.end());
  std::vector<std::pair<int32_t, uint32_t>> fields;
  for (size_t i = 0; i < places.size(); ++i) {
    const uint32_t next = i + 1 < places.size() ? places[i + 1].first : static_cast<uint32_t>(record.size());
    fields.emplace_back(places[i].second, next - places[i].first);
  }
  EXPECT_EQ(fields, (std::vector<std::pair<int32_t, uint32_t>>{
                        {5, 4}, {8, 1}, {4, 4}, {3, 4}, {7, 4}, {6, 4}, {9, 1}, {2, 4}, {1, 1}}));
}

TEST_F(TweenInfoSerializerTest, ListsComeBackWholeAndAnEmptyListEmptiesTheTarget) {
  const Infos three = {Sample(1), Sample(2), Sample(3)};
  const Infos back = Read(Written(three));
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back[i], three[i]) << i;
  EXPECT_TRUE(Read(Written({}), three).empty());
}

// A record written with fields 5, 8 and 3 only.
struct PartialRecord : ISerializable {
  void Save(CSerializer& into) const override {
    into.Write(int32_t{2}, 5);
    into.Write(true, 8);
    into.Write(int32_t{-40}, 3);
  }
  void Load(CSerializer&) override {}
};

TEST_F(TweenInfoSerializerTest, MissingFieldsKeepTheDefaultsOfANewRecord) {
  CSerializer out;
  out.Write(std::vector<PartialRecord>(1), 1);
  const Infos back = Read(test::ArchiveBytes(out.GetData()), {Sample(9)});
  ASSERT_EQ(back.size(), 1u);
  Info expected;
  expected.property = 2;
  expected.entire = true;
  expected.offset = -40;
  EXPECT_EQ(back[0], expected);
  EXPECT_EQ(back[0].ease, 31);
}

TEST_F(TweenInfoSerializerTest, ACutOrDamagedArchiveReadsNoMoreThanItHolds) {
  const std::vector<uint8_t> whole = Written({Sample(1), Sample(2), Sample(3)});
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const Infos back =
        Read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_LE(back.size(), 3u) << cut;
  }
  // A count far beyond the bytes: no more records than the bytes could hold.
  std::vector<uint8_t> damaged = whole;
  const uint32_t huge = 0x7FFFFFFF;
  std::memcpy(damaged.data() + Word(whole, 8), &huge, 4);
  EXPECT_LE(Read(damaged).size(), whole.size() / 4);
}

TEST_F(TweenInfoSerializerTest, OtherTypesAreDeclined) {
  CSaveData::CTweenInfoSerializer extension;
  CSerializer archive;
  int32_t number = 0;
  EXPECT_FALSE(extension.Save(archive, std::any(&number)));
  EXPECT_FALSE(extension.Load(archive, std::any(&number)));
  Info info;
  EXPECT_TRUE(extension.Save(archive, std::any(&info)));
}

}  // namespace
}  // namespace velmora
