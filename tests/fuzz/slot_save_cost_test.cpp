// The slot-save watch's measures of what a save from elsewhere costs: the game thread's
// processor time of its load and of its blocks after it, and the pictures that its
// layers keep, prepared copies included.
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/fuzz/game_thread_time.h"
#include "tests/fuzz/slot_save_watch.h"

namespace velmora::fuzz {
namespace {

// Works on the calling thread until it has spent `time` of processor time.
void SpendThreadTime(std::chrono::milliseconds time) {
  const auto spent = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  const auto start = spent();
  while (spent() - start < time) {
  }
}

bool StartsWithAndHas(const std::string& finding, const std::string& head, const std::string& part) {
  return finding.rfind(head, 0) == 0 && finding.find(part) != std::string::npos;
}

// A load counts whole; after it, only what runs while a block from elsewhere is in force,
// however long the game's own blocks run between.
TEST(GameThreadTimeTest, CountsTheLoadWholeAndThenOnlyTheBlocksInForce) {
  std::atomic<bool> inForce{false};
  GameThreadTime time([&inForce] { return inForce.load(); });
  time.Start(GameThreadTime::kAll);
  SpendThreadTime(std::chrono::milliseconds(60));
  time.Start(GameThreadTime::kWhileInForce);
  SpendThreadTime(std::chrono::milliseconds(200));
  inForce = true;
  SpendThreadTime(std::chrono::milliseconds(60));
  inForce = false;
  SpendThreadTime(std::chrono::milliseconds(200));
  time.Stop();
  // A look at each change may count its interval either way, and a busy machine may
  // look late.
  const auto counted = time.Spent().count();
  EXPECT_GE(counted, 100);
  EXPECT_LE(counted, 200);
  // Time outside a stretch is not counted; Clear forgets.
  SpendThreadTime(std::chrono::milliseconds(50));
  EXPECT_EQ(time.Spent().count(), counted);
  time.Clear();
  EXPECT_EQ(time.Spent().count(), 0);
}

SlotSaveWatch::Limits QuietLimits() {
  SlotSaveWatch::Limits limits;
  limits.runaway = [](const Finding&) {};
  return limits;
}

std::string InputOf(SlotSaveWatch& watch, bool own) {
  CSerializer state;
  watch.engine().saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return MakeSlotInput(
      {own, false, false, std::string(reinterpret_cast<const char*>(data->data), data->size)});
}

// The load of a save from elsewhere is measured on the game thread, whatever the engine
// charged; the player's own is not.
TEST(SlotSaveCostTest, TheGameThreadsTimeOfALoadFromElsewhereIsJudged) {
  SlotSaveWatch::Limits limits = QuietLimits();
  limits.foreignLoadTime = std::chrono::milliseconds(0);
  SlotSaveWatch watch(limits);
  ASSERT_EQ(watch.startFinding(), "");
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "the player's own save" : "a save from elsewhere");
    const std::string save = InputOf(watch, own);
    watch.BeginInput();
    watch.ReadSave(save);
    const Finding finding = watch.EndInput();
    if (own) {
      EXPECT_EQ(finding, "");
    } else {
      EXPECT_TRUE(StartsWithAndHas(finding, "a save from elsewhere took too long: ",
                                   " ms of the game thread's processor time in its load and the frames "
                                   "after (at most 0 ms)"))
          << finding;
    }
  }
}

// Small layers scaled far past the screen show little and keep a copy of the screen's
// size each: what they keep counts in the budget of a save from elsewhere's pictures.
TEST(SlotSaveCostTest, PreparedCopiesCountInTheBudgetOfPictures) {
  SlotSaveWatch watch(QuietLimits());
  ASSERT_EQ(watch.startFinding(), "");
  const std::string save = InputOf(watch, false);
  watch.BeginInput();
  watch.ReadSave(save);
  // Copies of the screen, 64 x 48, past the budget and the game's own pictures.
  constexpr int kLayers = 1700;
  for (int i = 0; i < kLayers; ++i) {
    const std::string id = "s" + std::to_string(i);
    watch.game().Tag("lyc", {{"id", id}, {"width", "16"}, {"height", "16"}, {"color", "FF0000"}});
    watch.game().Tag("lyprop", {{"id", id}, {"xscale", "10000"}, {"yscale", "10000"}});
  }
  watch.game().Tag("flip");
  watch.game().RunFrames(1);
  watch.engine().Draw();
  const Finding finding = watch.EndInput();
  EXPECT_TRUE(StartsWithAndHas(finding, "a save from elsewhere's pictures passed its budget: ",
                               " bytes shown (at most 16777216 and the game's own 2097152)"))
      << finding;
}

// Each seed of a bound of what a save's pages and layers keep meets its bound and not
// the other's, so that each bound alone stops its seed: the game's own print of a text
// the save made meets the page's bound of lines, which weighs no text; a print of the
// save of a few large letters meets the budget of pixels within a page's bounds; small
// layers scaled by a property and by a tween meet that budget together.
TEST(SlotSaveCostTest, EachSeedOfAPageOrALayerMeetsItsBound) {
  const std::string kPageBound = "1ページの行数が";
  const std::string kPixels = "画像が合わせて16MBを超えるため";
  const struct {
    const char* seed;
    std::string line;
    std::string notLine;
  } cases[] = {
      {"cost-print-of-line-feeds", kPageBound, kPixels},
      {"cost-print-of-overlapping-letters", kPixels, kPageBound},
      {"cost-scaled-small-layers", kPixels, kPageBound},
  };
  // Each meets its bound by what it holds, which is the same on every machine; the time
  // its hundreds of blocks take is not (a sanitizer build on a busy machine spends the
  // budget before the last of them), so neither the engine's budget nor the watch's
  // measure of the load's time is reached here.
  SlotSaveWatch::Limits limits = QuietLimits();
  limits.foreignLoadTime = std::chrono::minutes(30);
  SlotSaveWatch watch(limits);
  ASSERT_EQ(watch.startFinding(), "");
  watch.engine().foreignLoadBudget = uint64_t{1} << 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    std::ifstream in(std::filesystem::path(VELMORA_SLOT_SAVE_CORPUS) / c.seed, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(seed.empty());
    watch.BeginInput();
    watch.ReadSave(seed);
    EXPECT_EQ(watch.EndInput(), "");
    const auto logged = [&watch](const std::string& text) {
      for (const std::string& line : watch.inputLog())
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(watch.inputLog());
    EXPECT_FALSE(logged(c.notLine)) << ::testing::PrintToString(watch.inputLog());
  }
}

}  // namespace
}  // namespace velmora::fuzz
