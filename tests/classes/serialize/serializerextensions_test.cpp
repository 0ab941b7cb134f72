/*
 * Tests the registry through which CSerializer saves and loads types that are not ISerializable.
 * An extension receives the value wrapped in std::any, as a const pointer when saving and a plain
 * pointer when loading. It reads or writes fields in the archive it is handed and returns true if
 * it handled the type. Registrations are global for the process and kept in the order they were
 * made. The tests expect a type that no extension claims to be written as an empty object, left as
 * it was when read alone, and default-made inside a container.
 */
#include "classes/serialize/serializerextensions.h"

#include <gtest/gtest.h>

#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/classes/serialize/serializer_test_types.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// A record that is not ISerializable, as the text tweens are.
struct Tween {
  int32_t ease = 31;
  bool out = false;
  bool operator==(const Tween& other) const { return ease == other.ease && out == other.out; }
};

// A type no extension knows.
struct Unknown {
  int32_t value = 0;
};

class TweenExtension : public ISerializerExtension {
 public:
  explicit TweenExtension(int* calls) : calls_(calls) {}
  bool Save(CSerializer& into, const std::any& value) override {
    ++*calls_;
    // Returns false for anything but a const Tween pointer, so other types pass on to later
    // extensions.
    const Tween* const* tween = std::any_cast<const Tween*>(&value);
    if (!tween) return false;
    into.Write((*tween)->ease, 4);
    into.Write((*tween)->out, 1);
    return true;
  }
  bool Load(CSerializer& from, const std::any& value) override {
    ++*calls_;
    Tween* const* tween = std::any_cast<Tween*>(&value);
    if (!tween) return false;
    from.Read((*tween)->ease, 4);
    from.Read((*tween)->out, 1);
    return true;
  }

 private:
  int* calls_;
};

// Answers for every type; registered after TweenExtension it must never see a Tween.
class GreedyExtension : public ISerializerExtension {
 public:
  explicit GreedyExtension(int* calls) : calls_(calls) {}
  bool Save(CSerializer&, const std::any& value) override { return Claims(value); }
  bool Load(CSerializer&, const std::any& value) override { return Claims(value); }

 private:
  bool Claims(const std::any& value) {
    // Counts only when asked about a Tween. The tests expect zero, because TweenExtension,
    // registered first, has already claimed it.
    if (std::any_cast<const Tween*>(&value) || std::any_cast<Tween*>(&value)) ++*calls_;
    return false;
  }
  int* calls_;
};

class SerializerExtensionsTest : public ::testing::Test {
 protected:
  // The registry lives for the whole process and cannot lose an extension, so the
  // extensions of this suite are registered once.
  static void SetUpTestSuite() {
    // A second call in the same process registers nothing more.
    if (registered_) return;
    registered_ = true;
    // A null extension is passed in; the test below expects TweenExtension to still be the first
    // entry.
    RegisterSerializerExtension(nullptr);
    RegisterSerializerExtension(new TweenExtension(&tweenCalls_));
    RegisterSerializerExtension(new GreedyExtension(&greedyCalls_));
  }

  static Bytes Write(const std::vector<Tween>& list) {
    CSerializer writer;
    writer.Write(list, 3);
    return test::ArchiveBytes(writer.GetData());
  }

  static inline bool registered_ = false;
  static inline int tweenCalls_ = 0;
  static inline int greedyCalls_ = 0;
};

TEST_F(SerializerExtensionsTest, RegistryKeepsRegistrationOrderAndIgnoresNull) {
  ASSERT_GE(GetSerializerExtensions().size(), 2u);
  EXPECT_NE(dynamic_cast<TweenExtension*>(GetSerializerExtensions()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<GreedyExtension*>(GetSerializerExtensions()[1].get()), nullptr);
}

TEST_F(SerializerExtensionsTest, ListOfThreeRecordsReadsBackInOrder) {
  const std::vector<Tween> list{{1, true}, {2, false}, {3, true}};
  const Bytes bytes = Write(list);
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::vector<Tween> read;
  reader.Read(read, 3);
  EXPECT_EQ(read, list);
  EXPECT_EQ(greedyCalls_, 0);
}

TEST_F(SerializerExtensionsTest, EmptyListIsACountOfZeroAndClearsOnReading) {
  const Bytes bytes = Write({});
  // The table puts id 3 at offset 12, where a count of 0 stands with no elements after it.
  EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0}));
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::vector<Tween> read{{5, true}};
  reader.Read(read, 3);
  EXPECT_TRUE(read.empty());
}

TEST_F(SerializerExtensionsTest, MissingFieldKeepsTheRecordsDefault) {
  // A record's nested archive that holds only field 1 (out = true).
  CSerializer writer;
  // Builds by hand one record's nested archive at position 0, holding only id 1; ease, stored
  // under id 4, is absent.
  writer.BeginWrite(0, true);
  writer.GetChild().Write(true, 1);
  writer.EndObject();
  const Bytes bytes = test::ArchiveBytes(writer.GetData());
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Tween tween;
  reader.Read(tween);
  EXPECT_EQ(tween.ease, 31);
  EXPECT_TRUE(tween.out);
}

TEST_F(SerializerExtensionsTest, TypeNoExtensionKnowsIsAnEmptyObject) {
  CSerializer writer;
  writer.Write(Unknown{7}, 2);
  writer.Write(std::vector<Unknown>{{1}, {2}}, 3);
  const Bytes bytes = test::ArchiveBytes(writer.GetData());
  // The table has id 2 at 20 and id 3 at 24. The single value is a length of 0; the vector is a
  // count of 2 followed by two lengths of 0.
  EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 24, 0, 0, 0,  //
                          0, 0, 0, 0, 2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0}));

  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Unknown single{9};
  std::vector<Unknown> list{{8}};
  reader.Read(single, 2);
  reader.Read(list, 3);
  EXPECT_EQ(single.value, 9);
  // Elements no extension loads are still there, default-made.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value, 0);
}

}  // namespace
}  // namespace velmora
