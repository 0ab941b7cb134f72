// Archives come from files the player can change: corrupt or cut-off data must give
// no crash, no read past the end and no allocation larger than the data suggests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/classes/serialize/serializer_test_types.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads from an exactly sized heap copy, so that a read past the end would touch
// memory that is not part of the data.
class Archive {
 public:
  explicit Archive(const Bytes& bytes) : data_(new uint8_t[bytes.size() + 1]), size_(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
    reader_.SetData(data_.get(), static_cast<uint32_t>(size_));
  }
  CSerializer& reader() { return reader_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_;
  CSerializer reader_;
};

Bytes Le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(CSerializerBounds, HugeCountsAreBoundedByTheBytesThatRemain) {
  // An empty table, then a vector claiming 4294967295 elements with two present.
  Archive archive(Concat({Le32(0), Le32(0xFFFFFFFF), Le32(5), Le32(6)}));
  std::vector<int32_t> values{1};
  archive.reader().Read(values);
  EXPECT_EQ(values, (std::vector<int32_t>{5, 6}));
}

TEST(CSerializerBounds, HugeCountOfStringsMakesNoMoreElementsThanBytesAllow) {
  Archive archive(Concat({Le32(0), Le32(0x7FFFFFFF), Le32(1), Bytes{'a'}, Bytes(11, 0)}));
  std::deque<std::string> values;
  archive.reader().Read(values);
  // Sixteen bytes hold at most four strings: "a", "" and "" and one cut off.
  ASSERT_LE(values.size(), 4u);
  EXPECT_EQ(values.front(), "a");
}

TEST(CSerializerBounds, StringLongerThanTheDataLeavesTheValue) {
  Archive archive(Concat({Le32(0), Le32(1000), Bytes{'a', 'b'}}));
  std::string text = "kept";
  archive.reader().Read(text);
  EXPECT_EQ(text, "kept");
}

TEST(CSerializerBounds, StringWithoutItsLengthBecomesEmpty) {
  Archive archive(Concat({Le32(0), Bytes{3, 0}}));
  std::string text = "old";
  archive.reader().Read(text);
  EXPECT_EQ(text, "");
}

TEST(CSerializerBounds, ObjectLongerThanTheDataLoadsNothing) {
  // The object claims 4 GB; what follows would be a valid nested archive.
  Archive archive(Concat({Le32(0), Le32(0xFFFFFFF0), Le32(1), Le32(1), Le32(12), Le32(77)}));
  test::Inner inner;
  inner.number = 5;
  archive.reader().Read(inner);
  EXPECT_EQ(inner.number, 5);
  EXPECT_EQ(inner.text, "default");
}

TEST(CSerializerBounds, IdTableCountIsBoundedAndOffsetsPastTheEndReadNothing) {
  // The table claims a million entries but holds two: id 1 far past the end, id 2 at 20.
  Archive archive(Concat({Le32(1000000), Le32(1), Le32(0x7FFFFFFF), Le32(2), Le32(20), Le32(42)}));
  int32_t far = -1, near = -1, missing = -1;
  archive.reader().Read(far, 1);
  archive.reader().Read(near, 2);
  archive.reader().Read(missing, 3);
  EXPECT_EQ(far, -1);
  EXPECT_EQ(near, 42);
  EXPECT_EQ(missing, -1);
}

TEST(CSerializerBounds, EveryCutOfAValidArchiveReadsSafelyAndIsMarkedDamaged) {
  const test::Outer outer = test::SampleOuter();
  CSerializer writer;
  writer.Write(std::map<std::string, std::string>{{"key", "value"}}, 2);
  writer.Write(outer, 1);
  writer.Write(std::vector<test::Inner>(outer.middle.list), 3);
  const Bytes full = test::ArchiveBytes(writer.GetData());
  for (size_t length = 0; length <= full.size(); ++length) {
    Archive archive(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    test::Outer read;
    std::map<std::string, std::string> map;
    std::vector<test::Inner> list;
    archive.reader().Read(read, 1);
    archive.reader().Read(map, 2);
    archive.reader().Read(list, 3);
    // Nothing at all is an empty archive, which is whole.
    EXPECT_EQ(archive.reader().IsDamaged(), length != 0 && length != full.size()) << length;
    if (length == full.size()) {
      EXPECT_EQ(read, outer);
      EXPECT_EQ(list, outer.middle.list);
    }
  }
}

TEST(CSerializerBounds, EveryByteFlipOfAValidArchiveReadsSafely) {
  CSerializer writer;
  writer.Write(test::SampleOuter(), 1);
  writer.Write(std::deque<std::string>{"a", "bc"}, 2);
  const Bytes full = test::ArchiveBytes(writer.GetData());
  for (size_t at = 0; at < full.size(); ++at) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
      Bytes corrupt = full;
      corrupt[at] = value;
      Archive archive(corrupt);
      test::Outer read;
      std::deque<std::string> list;
      archive.reader().Read(read, 1);
      archive.reader().Read(list, 2);
      EXPECT_LE(list.size(), full.size());
    }
  }
}

TEST(CSerializerBounds, DamageOfANestedObjectReachesTheTopAndANewArchiveStartsWhole) {
  CSerializer writer;
  writer.Write(test::SampleOuter(), 1);
  Bytes bytes = test::ArchiveBytes(writer.GetData());
  // The innermost text's length, the four bytes before it, claims more than the
  // object holds.
  const std::string text = test::SampleOuter().middle.inner.text;
  auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  ASSERT_GE(at - bytes.begin(), 4);
  *(at - 4) = 0x7F;
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  test::Outer read;
  reader.Read(read, 1);
  EXPECT_TRUE(reader.IsDamaged());
  // An absent field is no damage.
  int32_t absent = 0;
  const Bytes whole = test::ArchiveBytes(writer.GetData());
  reader.SetData(whole.data(), static_cast<uint32_t>(whole.size()));
  reader.Read(absent, 9);
  reader.Read(read, 1);
  EXPECT_FALSE(reader.IsDamaged());
}

}  // namespace
}  // namespace velmora
