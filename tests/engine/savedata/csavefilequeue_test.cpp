/*
 * Tests the background file queue. Push takes the target path, the name to report on failure, a
 * CReplacingFile already opened for that target, and the bytes. Files land in the order they were
 * pushed, and Find returns the newest queued bytes until then. Failed renames are collected by
 * name for TakeFailures, and WaitForAll is called on the class rather than on a queue.
 */
#include "engine/savedata/csavefilequeue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/system/replacefile.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

class CSaveFileQueueTest : public ::testing::Test {
 protected:
  // Queues `text` as `relative`, opened in the test folder.
  void Push(const std::string& relative, const std::string& text) {
    auto file = std::make_unique<CReplacingFile>();
    // Open returns false on success; the queue later puts the file's temporary copy in place under
    // the target name.
    ASSERT_FALSE(file->Open(dir.Game(relative)));
    queue.Push(dir.Native(relative), relative, std::move(file), Bytes(text));
  }

  test::TempDir dir;
  CSaveFileQueue queue;
};

TEST_F(CSaveFileQueueTest, FilesLandInTheOrderTheyWereQueuedAndTheNewestBytesAreFoundUntilThen) {
  Push("slot.dat", "first");
  std::vector<uint8_t> found;
  // Either still on its way (its bytes are found) or in place (nothing is).
  if (queue.Find(dir.Native("slot.dat"), found)) {
    EXPECT_EQ(found, Bytes("first"));
  }
  // Waiting first means the second push replaces a slot.dat already in place.
  queue.WaitFor(dir.Native("slot.dat"));
  Push("slot.dat", "second");
  Push("other.dat", "other");
  CSaveFileQueue::WaitForAll();
  EXPECT_FALSE(queue.Find(dir.Native("slot.dat"), found));
  EXPECT_EQ(dir.Read("slot.dat"), "second");
  EXPECT_EQ(dir.Read("other.dat"), "other");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "slot.dat.tmp"));
  EXPECT_TRUE(queue.TakeFailures().empty());
}

TEST_F(CSaveFileQueueTest, AFileThatCannotBePutInPlaceIsToldOnceAndTheOldOneStays) {
  // A folder that is not empty where the file goes: the rename fails.
  std::filesystem::create_directories(dir.path() / "taken.dat/inside");
  Push("taken.dat", "new");
  Push("fine.dat", "fine");
  CSaveFileQueue::WaitForAll();
  // Each failure is given once, so a second TakeFailures finds nothing.
  EXPECT_EQ(queue.TakeFailures(), (std::vector<std::string>{"taken.dat"}));
  EXPECT_TRUE(queue.TakeFailures().empty());
  // The directory at the target is left as it was, and the temporary file is removed.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.dat.tmp"));
  EXPECT_EQ(dir.Read("fine.dat"), "fine");
}

TEST_F(CSaveFileQueueTest, AQueueThatGoesAwayPutsWhatItTookInPlaceFirst) {
  {
    CSaveFileQueue leaving;
    auto file = std::make_unique<CReplacingFile>();
    ASSERT_FALSE(file->Open(dir.Game("last.dat")));
    leaving.Push(dir.Native("last.dat"), "last.dat", std::move(file), Bytes("kept"));
  }
  // Destroying the queue put its pending file in place, so the bytes are there without WaitForAll.
  EXPECT_EQ(dir.Read("last.dat"), "kept");
}

}  // namespace
}  // namespace velmora
