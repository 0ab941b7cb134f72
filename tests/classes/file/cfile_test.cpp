/*
 * Tests CFile, a plain file wrapper whose Open returns false on success and true on failure, and
 * whose Read, Tell, GetSize, Seek and Close give 0 or -1 when nothing is open. The fixture gives
 * each test a temporary game folder, whose Game() turns a relative name into a full path. The
 * tests also cover finding a name whatever its case and separator, a failing reopen, cloning with
 * or without position, and the factory.
 */
#include "classes/file/cfile.h"

#include <gtest/gtest.h>

#include <memory>

#include "classes/file/cfilefactory.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

class CFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(CFileTest, MissingFileFailsAndReadsNothing) {
  CFile file;
  // True here means the open failed; the calls after it check that a closed file reports -1, zero
  // bytes and an empty path.
  EXPECT_TRUE(file.Open(dir_.Game("missing.bin").c_str()));
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.GetSize(), -1);
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_EQ(file.Close(), -1);
  EXPECT_EQ(file.GetPath(), "");
}

TEST_F(CFileTest, ReadsBytesWithoutNewlineTranslation) {
  // The content holds a CR LF pair and a NUL, so a text-mode read or a C-string copy would not
  // give back all 6 bytes.
  dir_.Write("data.bin", std::string("a\r\nb\0c", 6));
  CFile file;
  ASSERT_FALSE(file.Open(dir_.Game("data.bin").c_str()));
  EXPECT_EQ(file.GetPath(), dir_.Game("data.bin"));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), std::string("a\r\nb\0c", 6));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(file.GetPath(), "");
}

TEST_F(CFileTest, GetSizeKeepsThePosition) {
  dir_.Write("data.bin", "0123456789");
  CFile file;
  ASSERT_FALSE(file.Open(dir_.Game("data.bin").c_str()));
  // Origin 0 counts from the start, 1 from the current position and 2 from the end: after moving
  // to 3, GetSize must leave the position at 3; then -2 from the end of 10 gives 8, and +1 from 8
  // gives 9.
  EXPECT_EQ(file.Seek(3, 0), 0);
  EXPECT_EQ(file.GetSize(), 10);
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.Seek(-2, 2), 0);
  EXPECT_EQ(file.Tell(), 8);
  EXPECT_EQ(file.Seek(1, 1), 0);
  EXPECT_EQ(file.Tell(), 9);
}

TEST_F(CFileTest, SecondOpenClosesTheFirstEvenWhenItFails) {
  dir_.Write("a.txt", "a");
  CFile file;
  ASSERT_FALSE(file.Open(dir_.Game("a.txt").c_str()));
  // The failing second open still drops the first file, so neither a stream nor a path is left.
  EXPECT_TRUE(file.Open(dir_.Game("nothing.txt").c_str()));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetPath(), "");
}

TEST_F(CFileTest, CloneWithStateOwnsItsOwnStreamAtTheSamePosition) {
  dir_.Write("data.bin", "0123456789");
  CFile file;
  ASSERT_FALSE(file.Open(dir_.Game("data.bin").c_str()));
  file.Seek(4, 0);
  std::unique_ptr<CFile> clone(file.Clone(true));
  ASSERT_TRUE(clone->IsOpen());
  EXPECT_EQ(clone->GetPath(), file.GetPath());
  EXPECT_EQ(clone->Tell(), 4);
  file.Close();  // the clone's stream is its own
  char c = 0;
  EXPECT_EQ(clone->Read(&c, 1), 1u);
  EXPECT_EQ(c, '4');

  // Cloning without state yields a closed file even though the source is open.
  std::unique_ptr<CFile> closed(clone->Clone(false));
  EXPECT_FALSE(closed->IsOpen());
}

TEST_F(CFileTest, FindsNamesWithBackslashesAndOtherLetterCase) {
  dir_.Write("Data/Scenario/Main.IET", "x");
  CFile file;
  // The file was written with slashes and mixed case; false means the lookup still found it.
  EXPECT_FALSE(file.Open(dir_.Game("data\\scenario\\main.iet").c_str()));
}

TEST(CFileFactory, MakesClosedFiles) {
  CFileFactory factory;
  std::unique_ptr<CFile> file(factory.Create());
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->IsOpen());
}

}  // namespace
}  // namespace velmora
