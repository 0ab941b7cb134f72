/*
 * Tests the save file header on its own. AppendTo adds the magic, the kind byte and the version
 * after whatever the string already holds. Parse returns true to refuse bytes that are too short,
 * carry another magic (lower case included) or have a version outside 1000 to 1099. It returns
 * false to accept them, whatever the kind byte.
 */
#include "engine/savedata/csavefileheader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

// Passes the string's bytes and length to Parse.
bool Parse(const std::string& bytes, CSaveFileHeader& header) {
  return header.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(CSaveFileHeaderTest, WritesTheMagicTheKindAndVersion1000LittleEndian) {
  std::string bytes = "keep";
  CSaveFileHeader('G').AppendTo(bytes);
  EXPECT_EQ(bytes, std::string("keepBOWG\xE8\x03\x00\x00", 12));
}

TEST(CSaveFileHeaderTest, ReadsOnlyBowFilesOfVersions1000To1099) {
  struct Case {
    const char* description;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"seven bytes", std::string("BOWG\xE8\x03\x00", 7), true},
      {"nothing", "", true},
      {"another magic", "BOXG" + test::LittleEndian32(1000), true},
      {"lower-case magic", "bowG" + test::LittleEndian32(1000), true},
      {"version 999", "BOWG" + test::LittleEndian32(999), true},
      {"version 1100", "BOWG" + test::LittleEndian32(1100), true},
      {"a negative version", "BOWG" + test::LittleEndian32(static_cast<uint32_t>(-1000)), true},
      {"version 1000", "BOWX" + test::LittleEndian32(1000), false},
      {"version 1099", "BOWX" + test::LittleEndian32(1099) + "payload", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    CSaveFileHeader header;
    // The negative case is refused along with the other out-of-range versions.
    EXPECT_EQ(Parse(c.bytes, header), c.refused);
  }
}

TEST(CSaveFileHeaderTest, AnyKindByteIsTakenAsItIs) {
  CSaveFileHeader header;
  // 1042 is within the accepted range, and '?' shows that Parse does not check the kind.
  ASSERT_FALSE(Parse("BOW?" + test::LittleEndian32(1042), header));
  EXPECT_EQ(header.kind, '?');
  EXPECT_EQ(header.version, 1042);
}

}  // namespace
}  // namespace velmora
