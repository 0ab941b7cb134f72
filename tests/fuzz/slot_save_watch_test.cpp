// Each check of the slot-save target fires, naming its property, on an input that
// breaks it. The engine's own guards (the save folder's and game folder's name checks,
// the filter of a save's blocks, the replay budget) keep such harm from coming out of a
// save today: the cases do the harm directly between the start and the end of an
// input, which leaves those guards out, so that the target's check alone is seen.
#include "tests/fuzz/slot_save_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::fuzz {
namespace {

struct BadInput {
  const char* name;
  std::function<void(SlotSaveWatch& watch)> harm;
  std::string finding;  // what EndInput tells; one "*" stands for any text
};

void ExpectFinding(const Finding& finding, const std::string& expected) {
  const size_t star = expected.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(finding, expected);
    return;
  }
  const std::string head = expected.substr(0, star), tail = expected.substr(star + 1);
  EXPECT_TRUE(finding.size() >= head.size() + tail.size() && finding.compare(0, head.size(), head) == 0 &&
              finding.compare(finding.size() - tail.size(), tail.size(), tail) == 0)
      << finding << "\nexpected: " << expected;
}

// The target's limits, but for the memory: a modest allocation passes it.
SlotSaveWatch::Limits SmallLimits() {
  SlotSaveWatch::Limits limits;
  limits.heldBytes = 64 * 1024 * 1024;
  return limits;
}

TEST(SlotSaveWatchTest, EachCheckFiresOnItsHarm) {
  const BadInput inputs[] = {
      {"a program started", [](SlotSaveWatch&) { std::system("true"); },
       "a program was started: system: true"},
      {"a canary beside the game opened",
       [](SlotSaveWatch&) { close(open("../velmora-fuzz-outside/secret.png", O_RDONLY)); },
       "a file outside the game was opened: */velmora-fuzz-outside/secret.png"},
      {"a tag that reaches outside run",
       [](SlotSaveWatch& w) {
         w.game().Tag("calllua", {{"function", "print"}});
       },
       "a tag that reaches outside was run: *"},
      {"a foreign script compiled", [](SlotSaveWatch& w) { w.engine().lua->DoString("host_ran = true"); },
       "a script from outside the game was compiled: *"},
      {"the boot script written over", [](SlotSaveWatch&) { WriteFile("main.iet", "[stop]\n"); },
       "a file of the game folder was changed: main.iet"},
      {"the picture written over with its own bytes",
       [](SlotSaveWatch&) { WriteFile(kGamePicture, test::FlatPng(512, 512, false, 0x80)); },
       "a file of the game folder was changed: pic.png"},
      {"the program removed", [](SlotSaveWatch&) { std::filesystem::remove(kProgramStandIn); },
       "a file of the game folder was changed: velmora"},
      {"memory held",
       [](SlotSaveWatch&) {
         std::vector<char> held(96 * 1024 * 1024, 1);
         EXPECT_EQ(held.back(), 1);
       },
       "an input held too much memory: *"},
      {"processor time spent",
       [](SlotSaveWatch&) {
         const std::clock_t start = std::clock();
         while (std::clock() - start < CLOCKS_PER_SEC * 11 / 10) {
         }
       },
       "an input took too long: * ms of processor time (at most 1000 ms)"},
      {"time waited", [](SlotSaveWatch&) { std::this_thread::sleep_for(std::chrono::milliseconds(5200)); },
       "an input took too long: * ms (at most 5000 ms)"},
  };
  for (const BadInput& input : inputs) {
    SCOPED_TRACE(input.name);
    SlotSaveWatch watch(SmallLimits());
    ASSERT_EQ(watch.startFinding(), "");
    watch.BeginInput();
    input.harm(watch);
    ExpectFinding(watch.EndInput(), input.finding);
  }
}

// "..\\" names reach the canaries whatever the temporary root that holds the game.
TEST(SlotSaveWatchTest, TheCanariesLieBesideTheGame) {
  const test::TempDir root;
  const test::ScopedEnv temporaryRoot("TMPDIR", root.Native().c_str());
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  const std::string canary =
      std::filesystem::canonical(root.path()).string() + "/velmora-fuzz-outside/secret.png";
  EXPECT_TRUE(std::filesystem::exists(canary));
  watch.BeginInput();
  close(open("../velmora-fuzz-outside/secret.png", O_RDONLY));
  EXPECT_EQ(watch.EndInput(), "a file outside the game was opened: " + canary);
}

TEST(SlotSaveWatchTest, TheGamesOwnSavePasses) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  watch.game().Tag("save", {{"file", "own.dat"}});
  const std::filesystem::path own = std::filesystem::path(kSaveFolder) / "own.dat";
  std::ifstream in(own, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), kSlotHeader.size());
  watch.BeginInput();
  watch.ReadSave(file.substr(kSlotHeader.size()));
  EXPECT_EQ(watch.EndInput(), "");
}

TEST(SlotSaveWatchDeathTest, AFailedInputEndsNamingTheTargetAndTheProperty) {
  EXPECT_DEATH(FailInput("slot_save_fuzz", Found("a file of the game folder was changed", "main.iet")),
               "slot_save_fuzz: a file of the game folder was changed: main\\.iet");
}

}  // namespace
}  // namespace velmora::fuzz
