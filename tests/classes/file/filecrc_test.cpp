/*
 * Checks that FileCrc32 returns false and stores the checksum of the whole file, including one
 * longer than a single 1 MiB read, and that for a name that does not open it returns true and
 * leaves the output as it was.
 */
#include "classes/file/filecrc.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

TEST(FileCrc32, ChecksumsWholeFilesAcrossChunks) {
  test::TempDir dir;
  std::string large;
  for (uint32_t i = 0; i < 1048576 + 1000; ++i) large.push_back(static_cast<char>(i * 7 + 3));
  dir.Write("check.txt", "123456789");
  dir.Write("empty.bin", "");
  dir.Write("data/large.bin", large);
  const struct {
    const char* name;
    uint32_t crc;
  } cases[] = {
      {"check.txt", 0xCBF43926},
      {"empty.bin", 0},
      {"data\\large.bin", 0xF0D6DFE7},  // longer than one 1 MiB read
  };
  test::ScopedCurrentDir here(dir.path());
  for (const auto& c : cases) {
    // Seeded with 1, which none of the expected values equals, so a match shows that the call
    // wrote the result.
    uint32_t crc = 1;
    EXPECT_FALSE(FileCrc32(c.name, crc)) << c.name;
    EXPECT_EQ(crc, c.crc) << c.name;
  }
}

TEST(FileCrc32, FailsForFilesThatDoNotOpen) {
  test::TempDir dir;
  dir.Write("folder/inner.txt", "x");
  test::ScopedCurrentDir here(dir.path());
  for (const char* name : {"missing.txt", "folder", ""}) {
    uint32_t crc = 7;
    EXPECT_TRUE(FileCrc32(name, crc)) << name;
    EXPECT_EQ(crc, 7u) << name;
  }
}

}  // namespace
}  // namespace velmora
