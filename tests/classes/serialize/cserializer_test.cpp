/*
 * Pins down the byte layout and reading rules of CSerializer archives. An archive opens with a
 * four-byte count of id entries, each holding an id and a byte offset from the archive's start,
 * sorted by id. Values follow little-endian; strings and containers carry a four-byte count, and
 * each nested object is a four-byte length followed by an archive of its own. Most tests write
 * with one CSerializer, take the bytes from GetData, and read them back with another after
 * SetData. They check that ids can be read in any order and that reading an absent id leaves its
 * target untouched.
 */
#include "classes/serialize/cserializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/classes/serialize/serializer_test_types.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ArchiveBytes;

// Writes with `write`, then reads the archive back with `read`.
template <typename WriteFn, typename ReadFn>
void RoundTrip(WriteFn write, ReadFn read) {
  CSerializer writer;
  write(writer);
  const Bytes bytes = ArchiveBytes(writer.GetData());
  CSerializer reader;
  // The reader points into `bytes`, which lives until this function returns, so `read` runs while
  // the archive is still there.
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  read(reader);
}

TEST(CSerializer, IntegerUnderAnIdGetsATableEntry) {
  CSerializer writer;
  writer.Write(int32_t{7}, 3);
  // Count 1, then id 3 with offset 12 (4 count bytes plus the 8-byte entry), then the value 7 at
  // byte 12.
  EXPECT_EQ(ArchiveBytes(writer.GetData()), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 0x0C, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(CSerializer, PositionalStringHasAnEmptyTable) {
  CSerializer writer;
  writer.Write(std::string("abc"), 0);
  // Id 0 is positional: it gets no table entry, so the count is 0 and the string's length 3
  // follows at once.
  EXPECT_EQ(ArchiveBytes(writer.GetData()), (Bytes{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(CSerializer, EncodesEachKindOfValue) {
  struct Case {
    const char* name;
    void (*write)(CSerializer&);
    Bytes values;  // after the empty id table
  };
  const Case cases[] = {
      {"bool",
       [](CSerializer& s) {
         s.Write(true);
         s.Write(false);
       },
       {1, 0}},
      {"char", [](CSerializer& s) { s.Write('A'); }, {'A'}},
      {"uint32", [](CSerializer& s) { s.Write(uint32_t{0x01020304}); }, {4, 3, 2, 1}},
      {"float", [](CSerializer& s) { s.Write(1.0f); }, {0, 0, 0x80, 0x3F}},
      {"empty string", [](CSerializer& s) { s.Write(std::string()); }, {0, 0, 0, 0}},
      {"C string", [](CSerializer& s) { s.Write("hi"); }, {2, 0, 0, 0, 'h', 'i'}},
      {"pair", [](CSerializer& s) { s.Write(std::make_pair(uint32_t{5}, true)); }, {5, 0, 0, 0, 1}},
      {"vector",
       [](CSerializer& s) {
         s.Write(std::vector<int32_t>{1, -1});
       },
       {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"set of bytes",
       [](CSerializer& s) {
         // A set is written in its own order, so '"' (0x22) comes before '\'' (0x27).
         s.Write(std::set<char>{'"', '\''});
       },
       {2, 0, 0, 0, '"', '\''}},
      {"map",
       [](CSerializer& s) {
         s.Write(std::map<std::string, std::string>{{"k", "v"}});
       },
       {1, 0, 0, 0, 1, 0, 0, 0, 'k', 1, 0, 0, 0, 'v'}},
      // The key configuration's form: roles, each with its ascending key codes.
      {"map of sets",
       [](CSerializer& s) {
         // Map count 1, key 2, set count 2, then the set ascending: 9 before 13, whatever order
         // the initializer used.
         s.Write(std::map<int32_t, std::set<int32_t>>{{2, {13, 9}}});
       },
       {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 13, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CSerializer writer;
    c.write(writer);
    // Every case writes positionally, so each expected archive starts with the four zero bytes of
    // an empty table.
    Bytes expected{0, 0, 0, 0};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(ArchiveBytes(writer.GetData()), expected) << c.name;
  }
}

TEST(CSerializer, TableListsIdsInAscendingOrderWithTheLastPositionOfEach) {
  CSerializer writer;
  writer.Write(int32_t{1}, 9);
  writer.Write(int32_t{2}, 2);
  writer.Write(int32_t{3}, 9);
  // Two entries make a 20-byte table, and the values sit at 20, 24 and 28. Id 9 was written twice
  // and its one entry holds 28, the position of 3, so reading id 9 gives the later value.
  EXPECT_EQ(ArchiveBytes(writer.GetData()), (Bytes{2,  0, 0, 0, 2, 0, 0, 0, 24, 0, 0, 0, 9, 0, 0, 0,
                                                   28, 0, 0, 0, 1, 0, 0, 0, 2,  0, 0, 0, 3, 0, 0, 0}));
}

TEST(CSerializer, NothingWrittenGivesNoArchive) {
  CSerializer writer;
  // With nothing written, GetData gives null rather than an empty archive. A reader over no data
  // leaves the value alone, both for a table id and for position 0.
  EXPECT_EQ(writer.GetData(), nullptr);
  CSerializer reader;
  reader.SetData(nullptr, 0);
  int32_t value = 5;
  reader.Read(value, 1);
  reader.Read(value, 0);
  EXPECT_EQ(value, 5);
}

TEST(CSerializer, GetDataTwiceGivesTheSameArchive) {
  CSerializer writer;
  writer.Write(int32_t{7}, 3);
  const Bytes first = ArchiveBytes(writer.GetData());
  const CBinaryStream::CMemoryInfo* again = writer.GetData();
  EXPECT_EQ(ArchiveBytes(again), first);
  // Repeated GetData returns the same CMemoryInfo, whose data and size can feed SetData directly.
  EXPECT_EQ(writer.GetData(), again);

  int32_t value = 0;
  CSerializer reader;
  reader.SetData(again->data, again->size);
  reader.Read(value, 3);
  EXPECT_EQ(value, 7);
}

TEST(CSerializer, WritingAfterGetDataKeepsOneTable) {
  CSerializer writer;
  writer.Write(int32_t{7}, 3);
  // The first GetData already built a table. The rebuilt archive must still have exactly one
  // table: 20 bytes for ids 3 and 4, with their values at 20 and 24.
  writer.GetData();
  writer.Write(std::string("late"), 4);
  const Bytes bytes = ArchiveBytes(writer.GetData());
  EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 20,  0,   0,   0,  4, 0, 0, 0, 24, 0, 0, 0,  //
                          7, 0, 0, 0, 4, 0, 0, 0, 'l', 'a', 't', 'e'}));
}

TEST(CSerializer, ResetStartsANewArchive) {
  CSerializer writer;
  writer.Write(int32_t{1}, 1);
  writer.GetData();
  // Reset drops everything written, so GetData is null again and the next archive keeps no trace
  // of id 1.
  writer.Reset();
  EXPECT_EQ(writer.GetData(), nullptr);
  writer.Write(std::string("abc"), 0);
  EXPECT_EQ(ArchiveBytes(writer.GetData()), (Bytes{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(CSerializer, AbsentIdLeavesTheValueAndThePosition) {
  RoundTrip(
      [](CSerializer& s) {
        s.Write(int32_t{11}, 0);
        s.Write(int32_t{22}, 0);
      },
      [](CSerializer& s) {
        int32_t missing = 99;
        s.Read(missing, 5);
        EXPECT_EQ(missing, 99);
        int32_t first = 0, second = 0;
        s.Read(first, 0);
        // Reading an absent id does not advance positional reading, so the id-0 reads around it
        // still get 11 and then 22.
        s.Read(missing, 5);
        s.Read(second, 0);
        EXPECT_EQ(first, 11);
        EXPECT_EQ(second, 22);
      });
}

TEST(CSerializer, AbsentIdLeavesEveryKindOfValueAsItWas) {
  RoundTrip([](CSerializer& s) { s.Write(int32_t{1}, 1); },
            [](CSerializer& s) {
              std::vector<int32_t> list{1, 2, 3};
              std::map<std::string, std::string> map{{"a", "b"}};
              std::string text = "old";
              bool flag = true;
              test::Inner inner;
              inner.number = 42;
              test::Inner* pointer = nullptr;
              // Id 2 was never written, so every read below must leave its target exactly as it
              // was; the pointer stays null and no object is made.
              s.Read(list, 2);
              s.Read(map, 2);
              s.Read(text, 2);
              s.Read(flag, 2);
              s.Read(inner, 2);
              s.Read(pointer, 2);
              EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3}));
              EXPECT_EQ(map.size(), 1u);
              EXPECT_EQ(text, "old");
              EXPECT_TRUE(flag);
              EXPECT_EQ(inner.number, 42);
              EXPECT_EQ(pointer, nullptr);
            });
}

TEST(CSerializer, FieldsReadInAnyOrder) {
  RoundTrip(
      [](CSerializer& s) {
        s.Write(std::string("first"), 1);
        s.Write(uint32_t{0xFFFFFFFF}, 2);
        s.Write(true, 3);
      },
      [](CSerializer& s) {
        bool flag = false;
        uint32_t number = 0;
        std::string text;
        // These reads run in a different order from the writes; the table lets each id be found
        // wherever it sits.
        s.Read(flag, 3);
        s.Read(text, 1);
        s.Read(number, 2);
        EXPECT_TRUE(flag);
        EXPECT_EQ(text, "first");
        EXPECT_EQ(number, 0xFFFFFFFFu);
      });
}

TEST(CSerializer, ContainersRoundTrip) {
  const std::map<std::string, std::string> params{{"storage", "bg.png"}, {"layer", "0"}};
  const std::unordered_map<std::string, std::string> vars{{"f.a", "1"}, {"f.b", "text"}, {"f.c", ""}};
  const std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> index{{"a.png", {10, 20}},
                                                                             {"b.ogg", {30, 0}}};
  const std::map<int32_t, std::set<int32_t>> keys{{0, {13, 32}}, {1, {27}}, {2, {}}};
  const std::deque<std::vector<std::string>> pages{{"a", "b"}, {}, {"c"}};
  const std::list<int32_t> numbers{3, 1, 2};
  const std::vector<bool> flags{true, false, true};
  RoundTrip(
      [&](CSerializer& s) {
        s.Write(params, 1);
        s.Write(vars, 2);
        s.Write(index, 3);
        s.Write(keys, 4);
        s.Write(pages, 5);
        s.Write(numbers, 6);
        s.Write(flags, 7);
      },
      [&](CSerializer& s) {
        // Reading replaces earlier content rather than adding to it, which the stale entries in
        // params2 and pages2 would show.
        std::map<std::string, std::string> params2{{"stale", "x"}};
        std::unordered_map<std::string, std::string> vars2;
        std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> index2;
        std::map<int32_t, std::set<int32_t>> keys2;
        std::deque<std::vector<std::string>> pages2{{"stale"}};
        std::list<int32_t> numbers2;
        std::vector<bool> flags2;
        s.Read(flags2, 7);
        s.Read(numbers2, 6);
        s.Read(pages2, 5);
        s.Read(keys2, 4);
        s.Read(index2, 3);
        s.Read(vars2, 2);
        s.Read(params2, 1);
        EXPECT_EQ(params2, params);
        EXPECT_EQ(vars2, vars);
        EXPECT_EQ(index2, index);
        EXPECT_EQ(keys2, keys);
        EXPECT_EQ(pages2, pages);
        EXPECT_EQ(numbers2, numbers);
        EXPECT_EQ(flags2, flags);
      });
}

TEST(CSerializer, FirstOfTwoEqualKeysStays) {
  // A map as the archive holds it: count 2, the key 1 twice.
  const uint8_t bytes[] = {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'};
  CSerializer reader;
  reader.SetData(bytes, sizeof bytes);
  std::map<int32_t, char> map;
  // A std::map keeps the first insertion of a key, so 'b' is dropped. Read without an id reads
  // positionally, just after the empty table.
  reader.Read(map);
  EXPECT_EQ(map, (std::map<int32_t, char>{{1, 'a'}}));
}

TEST(CSerializer, AnyNonZeroByteReadsAsTrue) {
  const uint8_t bytes[] = {0, 0, 0, 0, 2, 0};
  CSerializer reader;
  reader.SetData(bytes, sizeof bytes);
  bool first = false, second = true;
  // A bool takes one byte: 2 reads as true and 0 reads as false.
  reader.Read(first);
  reader.Read(second);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST(CSerializer, ObjectsNestThreeLevelsDeep) {
  const test::Outer outer = test::SampleOuter();
  RoundTrip([&](CSerializer& s) { s.Write(outer, 1); },
            [&](CSerializer& s) {
              test::Outer read;
              s.Read(read, 1);
              // Outer, Middle and Inner all use ids 1 to 3, so equality shows that each level's
              // ids stay inside its own nested archive.
              EXPECT_EQ(read, outer);
            });
}

TEST(CSerializer, LargeObjectsNestLikeSmallOnes) {
  // Big enough at every level that the nested archives are moved rather than copied.
  test::Outer outer = test::SampleOuter();
  outer.middle.inner.text.assign(9000, 'i');
  outer.middle.list[1].text.assign(5000, 'l');
  CSerializer writer;
  writer.Write(int32_t{1}, 4);
  writer.Write(outer, 1);
  writer.Write(outer.middle.list, 2);
  writer.Write(std::string("after"), 0);
  const Bytes bytes = ArchiveBytes(writer.GetData());

  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  test::Outer read;
  std::vector<test::Inner> list;
  std::string after;
  // The reads run out of writing order: first the list, then the positional string, then the
  // object.
  reader.Read(list, 2);
  reader.Read(after, 0);
  reader.Read(read, 1);
  EXPECT_EQ(read, outer);
  EXPECT_EQ(list, outer.middle.list);
  EXPECT_EQ(after, "after");

  // The object's length covers its table and values exactly: 4 + 8 * 3 table bytes.
  uint32_t length = 0;
  // Ids 1, 2 and 4 make a 28-byte table, and id 4's int fills bytes 28 to 31. So the object's
  // length sits at 32 and its own archive starts at 36.
  std::memcpy(&length, bytes.data() + 4 + 8 * 3 + 4, 4);
  CSerializer nested;
  nested.SetData(bytes.data() + 4 + 8 * 3 + 8, length);
  test::Outer again;
  // The nested bytes alone form a whole archive that Outer::Load can read through a fresh
  // CSerializer.
  again.Load(nested);
  EXPECT_EQ(again, outer);
}

TEST(CSerializer, NestedObjectIsALengthAndAnArchiveOfItsOwn) {
  test::Inner inner;
  inner.number = 5;
  inner.text = "ab";
  CSerializer writer;
  writer.Write(inner, 7);
  // Inner's archive is a two-entry table (20 bytes), number 5 at 20, then the string at 24 as
  // length 2 and 'ab'. That makes 30 bytes, which is what the length before it states.
  EXPECT_EQ(ArchiveBytes(writer.GetData()),
            (Bytes{1,  0, 0, 0, 7, 0, 0, 0, 12,  0,  0, 0,  // outer table: id 7 at 12
                   30, 0, 0, 0,                             // object length
                   2,  0, 0, 0, 1, 0, 0, 0, 20,  0,  0, 0, 2, 0, 0, 0, 24, 0, 0, 0,  // its own table
                   5,  0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
}

// Writes its one value at id 0, so its nested archive has an empty table.
struct PositionalOnly : ISerializable {
  int32_t value = 0;
  void Save(CSerializer& into) const override { into.Write(value, 0); }
  void Load(CSerializer& from) override { from.Read(value, 0); }
};

// Saves nothing, so its nested archive has no bytes; `loaded` records whether Load ran.
struct WritesNothing : ISerializable {
  bool loaded = false;
  void Save(CSerializer&) const override {}
  void Load(CSerializer&) override { loaded = true; }
};

TEST(CSerializer, ObjectWithOnlyPositionalValuesHasAnEmptyTable) {
  PositionalOnly object;
  object.value = 9;
  CSerializer writer;
  writer.Write(object);
  writer.Write(WritesNothing());
  // The bytes are an empty outer table, length 8, the object's empty table and 9. After them comes
  // length 0 for WritesNothing, because an archive with nothing written has no bytes.
  EXPECT_EQ(ArchiveBytes(writer.GetData()),
            (Bytes{0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CSerializer, PointersGetANewObjectOnReading) {
  test::Inner a, b;
  a.number = 1;
  b.number = 2;
  // A pointer is written as the object it points to, both alone and inside a container.
  const std::deque<test::Inner*> scopes{&a, &b};
  RoundTrip(
      [&](CSerializer& s) {
        s.Write(&a, 1);
        s.Write(scopes, 2);
      },
      [&](CSerializer& s) {
        test::Inner* single = nullptr;
        std::deque<test::Inner*> list;
        s.Read(single, 1);
        s.Read(list, 2);
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(*single, a);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(*list[0], a);
        EXPECT_EQ(*list[1], b);
        // Each pointer read gets a newly allocated object, which the caller then owns and deletes.
        delete single;
        for (test::Inner* p : list) delete p;
      });
}

TEST(CSerializer, NullPointerIsStoredAsAnObjectWithoutFields) {
  const test::Inner* none = nullptr;
  CSerializer writer;
  writer.Write(none);
  // An empty table followed by length 0: the same bytes as an object that writes nothing.
  EXPECT_EQ(ArchiveBytes(writer.GetData()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CSerializer, ObjectsInMapsAndVectors) {
  std::map<std::string, test::Middle> records;
  // Objects stored as map values round-trip; "two" keeps Middle's defaults except for number.
  records["one"] = test::SampleOuter().middle;
  records["two"].number = 2;
  RoundTrip([&](CSerializer& s) { s.Write(records, 1); },
            [&](CSerializer& s) {
              std::map<std::string, test::Middle> read;
              s.Read(read, 1);
              EXPECT_EQ(read, records);
            });
}

TEST(CSerializer, ChildCanBeDrivenByHand) {
  test::Inner inner;
  inner.number = 3;
  CSerializer manual;
  // BeginWrite, then a Save into GetChild, then EndObject must give the same bytes as Write(inner,
  // 4).
  manual.BeginWrite(4, true);
  inner.Save(manual.GetChild());
  manual.EndObject();
  CSerializer generic;
  generic.Write(inner, 4);
  EXPECT_EQ(ArchiveBytes(manual.GetData()), ArchiveBytes(generic.GetData()));

  const Bytes bytes = ArchiveBytes(generic.GetData());
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  test::Inner read;
  // For id 4, which is present, BeginRead returns false and GetChild is ready for Load; for the
  // absent id 5 it returns true.
  ASSERT_FALSE(reader.BeginRead(4, true));
  read.Load(reader.GetChild());
  EXPECT_EQ(read, inner);
  EXPECT_TRUE(reader.BeginRead(5, true));
}

TEST(CSerializer, ArchiveWithoutTableIsReadInSequence) {
  // With false the writer keeps no table: values go one after another and ids are ignored, so the
  // reader is built the same way and reads in writing order.
  CSerializer writer(false);
  writer.Write(int32_t{7}, 3);
  writer.Write(std::string("x"), 4);
  const Bytes bytes = ArchiveBytes(writer.GetData());
  EXPECT_EQ(bytes, (Bytes{7, 0, 0, 0, 1, 0, 0, 0, 'x'}));
  CSerializer reader(false);
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  int32_t number = 0;
  std::string text;
  reader.Read(number, 3);
  reader.Read(text, 4);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(text, "x");
}

}  // namespace
}  // namespace velmora
