/*
 * Checks that ReadFileHead returns up to the asked number of bytes from offset 0 whatever the
 * current position, leaving the file just past them, and that BeginsAsASave decides from the
 * leading bytes alone.
 */
#include "classes/file/filehead.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class FileHeadTest : public ::testing::Test {
 protected:
  // `bytes` as a file, opened.
  CFile& Opened(const std::string& bytes) {
    folder.Write("f.bin", bytes);
    EXPECT_FALSE(file.Open(folder.Native("f.bin").c_str()));
    return file;
  }
  test::TempDir folder;
  CFile file;
};

TEST_F(FileHeadTest, TheFirstBytesAreReadFromTheStartWhereverTheFileStands) {
  CFile& opened = Opened("RIFF....WAVE");
  // Moved to offset 6 first: a read from the current position would give "..WA", not "RIFF".
  ASSERT_EQ(opened.Seek(6, 0), 0);
  EXPECT_EQ(ReadFileHead(opened, 4), "RIFF");
  EXPECT_EQ(opened.Tell(), 4);
  EXPECT_EQ(ReadFileHead(opened, 40), "RIFF....WAVE");
  EXPECT_EQ(ReadFileHead(Opened(""), 4), "");
  EXPECT_EQ(ReadFileHead(Opened("abc"), 0), "");
  CFile closed;
  EXPECT_EQ(ReadFileHead(closed, 4), "");
}

TEST_F(FileHeadTest, ASaveIsToldByItsSignatureAlone) {
  const struct {
    std::string bytes;
    bool save;
  } cases[] = {
      {std::string("BOWS\xE8\x03\0\0", 8) + "OggS", true},
      {"BOW", true},
      {"BO", false},
      {"xBOWS", false},
      {"OggS", false},
      {"", false},
  };
  // A file shorter than the signature can still count, as "BOW" shows, while the same bytes one
  // byte later, as in "xBOWS", do not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(BeginsAsASave(Opened(c.bytes)), c.save);
  }
}

}  // namespace
}  // namespace velmora
