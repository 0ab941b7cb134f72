// The journal that copies of the engine keep at once: appends seen by every keeper,
// compaction only by one alone, and only for the user's own files.
#include "platform/file/shared_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder, and the journal lives at records/journal inside it; compactions
// counts how often the callback ran.
class SharedJournalTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder.Native("records/journal"); }
  std::string Contents() const { return folder.Read("records/journal"); }

  test::TempDir folder;
  int compactions = 0;
  // The callback receives the journal's whole text and returns what replaces it; the prefix marks
  // each pass, so two passes leave "compacted:" twice.
  std::function<std::string(const std::string&)> compact = [this](const std::string& text) {
    ++compactions;
    return "compacted:" + text;
  };
};

TEST_F(SharedJournalTest, EveryKeeperReadsWhatAnyAppendedAndOnlyOneAloneCompacts) {
  SharedJournal first;
  SharedJournal second;
  // The first keeper to open compacts, so the new, empty journal becomes "compacted:". The second
  // keeper opens while the first still holds it, so the count stays at 1.
  ASSERT_EQ(first.Open(Path(), compact), SharedJournal::Opened::kOpened);
  EXPECT_EQ(compactions, 1);
  ASSERT_EQ(second.Open(Path(), compact), SharedJournal::Opened::kOpened);
  EXPECT_EQ(compactions, 1);
  // Append answers false on success. The text reads the same whichever value the second argument
  // takes.
  EXPECT_FALSE(first.Append("one\n", true));
  EXPECT_FALSE(second.Append("two\n", false));
  EXPECT_FALSE(first.Append("three\n", false));
  std::string read;
  ASSERT_FALSE(second.ReadFrom(0, read));
  EXPECT_EQ(read, "compacted:one\ntwo\nthree\n");
  // The offsets work out as follows: "compacted:" is 10 bytes, so "one\n" ends at 14, "two\n" at
  // 18 and "three\n" at 24. Reading from 14 therefore gives the last two appends, and Size is 24.
  ASSERT_FALSE(first.ReadFrom(14, read));
  EXPECT_EQ(read, "two\nthree\n");
  EXPECT_EQ(first.Size(), 24);
  first.Close();
  // One keeper is left: no compaction yet.
  SharedJournal third;
  // The second keeper is still open, so the third keeper is not alone and does not compact.
  ASSERT_EQ(third.Open(Path(), compact), SharedJournal::Opened::kOpened);
  EXPECT_EQ(compactions, 1);
  third.Close();
  second.Close();
  // Now the third keeper is alone, so it compacts the text again. The callback wraps the old text
  // once more, and no file is left at the journal's path plus ".new".
  ASSERT_EQ(third.Open(Path(), compact), SharedJournal::Opened::kOpened);
  EXPECT_EQ(compactions, 2);
  EXPECT_EQ(Contents(), "compacted:compacted:one\ntwo\nthree\n");
  EXPECT_FALSE(fs::exists(Path() + ".new"));
}

// Open makes the records folder with 0700 and the journal with 0600. The journal leaves scope
// before the modes are checked.
TEST_F(SharedJournalTest, OnlyTheUsersOwnFilesAreKept) {
  {
    SharedJournal journal;
    ASSERT_EQ(journal.Open(Path(), compact), SharedJournal::Opened::kOpened);
  }
  struct stat st;
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.Native("records").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  SharedJournal journal;
  // Three cases are refused as kNotPrivate: a journal others may write, a folder anyone may write,
  // and a link in the journal's place.
  chmod(Path().c_str(), 0666);
  EXPECT_EQ(journal.Open(Path(), compact), SharedJournal::Opened::kNotPrivate);
  chmod(Path().c_str(), 0600);
  chmod(folder.Native("records").c_str(), 0777);
  EXPECT_EQ(journal.Open(Path(), compact), SharedJournal::Opened::kNotPrivate);
  chmod(folder.Native("records").c_str(), 0700);
  fs::remove(Path());
  fs::create_symlink(folder.Native("elsewhere"), Path());
  EXPECT_EQ(journal.Open(Path(), compact), SharedJournal::Opened::kNotPrivate);
  // The refused link is not followed: its target is never made.
  EXPECT_FALSE(fs::exists(folder.Native("elsewhere")));
  // Append on a journal that did not open answers true, as a failure. A relative path gives
  // kFailed, not kNotPrivate.
  EXPECT_TRUE(journal.Append("x\n", true));
  EXPECT_EQ(journal.Open("relative/path", compact), SharedJournal::Opened::kFailed);
}

// Two files with equal bytes still have different identities; the size 3 is the length of "one".
TEST_F(SharedJournalTest, IdentitiesTellFileObjectsApart) {
  folder.Write("a", "one");
  folder.Write("b", "one");
  FileIdentity a;
  FileIdentity b;
  ASSERT_TRUE(GetPathIdentity(folder.Native("a"), a));
  ASSERT_TRUE(GetPathIdentity(folder.Native("b"), b));
  EXPECT_FALSE(SameFileObject(a, b));
  EXPECT_EQ(a.size, 3);
  fs::create_symlink(folder.Native("a"), folder.Native("link"));
  FileIdentity followed;
  FileIdentity link;
  ASSERT_TRUE(GetPathIdentity(folder.Native("link"), followed));
  // With false as the third argument, the identity is the link's own, not its target's.
  ASSERT_TRUE(GetPathIdentity(folder.Native("link"), link, false));
  EXPECT_TRUE(SameFileObject(followed, a));
  EXPECT_FALSE(SameFileObject(link, a));
  EXPECT_FALSE(GetPathIdentity(folder.Native("missing"), a));
  // PathExists holds even for a link whose target is gone, while following that link for its
  // identity fails.
  EXPECT_TRUE(PathExists(folder.Native("link")));
  fs::remove(folder.Native("a"));
  EXPECT_TRUE(PathExists(folder.Native("link")));
  EXPECT_FALSE(GetPathIdentity(folder.Native("link"), a));
}

}  // namespace
}  // namespace velmora::platform
