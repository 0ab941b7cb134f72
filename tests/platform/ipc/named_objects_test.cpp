/*
 * Checks how named shared-memory blocks and named events map onto POSIX objects. A caller's name
 * is escaped into a per-user POSIX name. A creator makes the object and owns its name, and openers
 * attach to it. Objects left behind, or owned by another user, get their own cases. Create and
 * Open return false on success and true on failure, which is why success is asserted with
 * ASSERT_FALSE. Tests that give an object to another user run only as root and unlink it
 * themselves.
 */
#include "platform/ipc/named_objects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velmora::platform {
namespace {

// Names of this process alone, so parallel test runs never meet.
std::string UniqueName(const std::string& what) {
  // The counter together with the process id keeps every name fresh, so a test never opens an
  // object that an earlier test in the same run left.
  static int counter = 0;
  return "VelmoraTest." + std::to_string(getpid()) + "." + std::to_string(++counter) + "_" + what;
}

TEST(ObjectPosixNameTest, KeepsPlainNamesAndEscapesEveryOtherByteInTheUsersNamespace) {
  const std::string user = "/velmora." + std::to_string(geteuid()) + ".";
  EXPECT_EQ(ObjectPosixName("Velmora_Debug_map"), user + "Velmora_Debug_map");
  EXPECT_EQ(ObjectPosixName("a/b\\c d%\x82\xa0"), user + "a%2Fb%5Cc%20d%25%82%A0");
  EXPECT_EQ(ObjectPosixName(""), "");
  // The system's limit counts the name after its "/", escapes included.
  const size_t room = 251 - (user.size() - 1);
  EXPECT_EQ(ObjectPosixName(std::string(room, 'x')), user + std::string(room, 'x'));
  EXPECT_EQ(ObjectPosixName(std::string(room + 1, 'x')), "");
  // Each "/" escapes to three characters, so room / 3 + 1 slashes come out longer than room; with
  // room 238, 80 slashes give 240.
  EXPECT_EQ(ObjectPosixName(std::string(room / 3 + 1, '/')), "");
  EXPECT_TRUE(SharedMemory().Create(std::string(room + 1, 'x'), 16));
  EXPECT_TRUE(NamedEvent().Create(std::string(room + 1, 'x')));
  // The unique name's bytes need no escaping, so padding it to room characters gives the longest
  // name Create accepts.
  std::string longestName = UniqueName("longest");
  longestName.resize(room, 'x');
  NamedEvent longest;
  EXPECT_FALSE(longest.Create(longestName));
}

TEST(SharedMemoryTest, AnOpenerSeesTheCreatorsBytesAndSizeUntilTheCreatorCloses) {
  const std::string name = UniqueName("map");
  SharedMemory created;
  ASSERT_FALSE(created.Create(name, 100));
  EXPECT_EQ(created.size(), 100u);
  EXPECT_EQ(created.data()[99], 0);
  std::memcpy(created.data(), "hello", 5);

  SharedMemory opened;
  ASSERT_FALSE(opened.Open(name));
  EXPECT_EQ(opened.size(), 100u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(opened.data()), 5), "hello");
  opened.data()[10] = 42;
  EXPECT_EQ(created.data()[10], 42);

  created.Close();
  // The opener keeps its view, but the name is gone.
  EXPECT_EQ(opened.data()[10], 42);
  SharedMemory late;
  EXPECT_TRUE(late.Open(name));
  EXPECT_FALSE(late.IsOpen());
}

TEST(SharedMemoryTest, ACreatorReplacesABlockLeftBehindAndRefusesSizeZero) {
  const std::string name = UniqueName("map");
  const std::string posix = ObjectPosixName(name);
  const int left = shm_open(posix.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(left, 0);
  ASSERT_EQ(ftruncate(left, 8), 0);
  close(left);

  SharedMemory block;
  // Size zero is refused. Create with 64 bytes then takes over the leftover name, and an opener
  // sees 64 bytes, not the old 8.
  EXPECT_TRUE(block.Create(name, 0));
  ASSERT_FALSE(block.Create(name, 64));
  SharedMemory opened;
  ASSERT_FALSE(opened.Open(name));
  EXPECT_EQ(opened.size(), 64u);
  EXPECT_TRUE(SharedMemory().Open(UniqueName("absent")));
}

TEST(SharedMemoryTest, ABlockOfAnotherUserIsNotOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the right to give a file away";
  const std::string name = UniqueName("map");
  const std::string posix = ObjectPosixName(name);
  const int foreign = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(foreign, 0);
  ASSERT_EQ(ftruncate(foreign, 64), 0);
  // The block stays readable and writable by all, so only its owner makes Open refuse it; it is
  // unlinked by hand because no SharedMemory created it.
  ASSERT_EQ(fchown(foreign, 65534, 65534), 0);
  close(foreign);
  SharedMemory block;
  EXPECT_TRUE(block.Open(name));
  shm_unlink(posix.c_str());
}

TEST(NamedEventTest, ASignalIsTakenOnceHoweverOftenItWasSet) {
  const std::string name = UniqueName("event");
  NamedEvent created;
  ASSERT_FALSE(created.Create(name));
  NamedEvent opened;
  ASSERT_FALSE(opened.Open(name));
  EXPECT_FALSE(opened.TestAndReset());
  created.Set();
  created.Set();
  // Two Sets are taken by a single TestAndReset, after which neither side finds anything left.
  EXPECT_TRUE(opened.TestAndReset());
  EXPECT_FALSE(opened.TestAndReset());
  EXPECT_FALSE(created.TestAndReset());
  opened.Set();
  EXPECT_TRUE(created.TestAndReset());

  created.Close();
  // With the creator closed the name is gone, so Open fails just as it does for a name never made.
  EXPECT_TRUE(NamedEvent().Open(name));
  EXPECT_TRUE(NamedEvent().Open(UniqueName("absent")));
}

// The C library keeps a named semaphore as a file of the shared-memory folder.
std::string SemaphoreFile(const std::string& posixName) {
  // For example "/velmora.1000.x" becomes "/dev/shm/sem.velmora.1000.x"; chown on that file gives
  // the semaphore to another user.
  return "/dev/shm/sem." + posixName.substr(1);
}

TEST(NamedEventTest, AnEventOfAnotherUserIsNotOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the right to give a file away";
  const std::string name = UniqueName("event");
  const std::string posix = ObjectPosixName(name);
  // Another user made the event first, open to all, to be set or tested by both.
  sem_t* foreign = sem_open(posix.c_str(), O_CREAT | O_EXCL, 0666, 0);
  ASSERT_NE(foreign, SEM_FAILED);
  ASSERT_EQ(chown(SemaphoreFile(posix).c_str(), 65534, 65534), 0);
  NamedEvent event;
  EXPECT_TRUE(event.Open(name));
  EXPECT_FALSE(event.IsOpen());
  sem_close(foreign);
  sem_unlink(posix.c_str());

  // The user's own event, made the same way, opens.
  sem_t* own = sem_open(posix.c_str(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(own, SEM_FAILED);
  // The same NamedEvent opens after its failed Open, and sem_post on the raw semaphore shows up as
  // a set event.
  EXPECT_FALSE(event.Open(name));
  sem_post(own);
  EXPECT_TRUE(event.TestAndReset());
  sem_close(own);
  sem_unlink(posix.c_str());
}

}  // namespace
}  // namespace velmora::platform
