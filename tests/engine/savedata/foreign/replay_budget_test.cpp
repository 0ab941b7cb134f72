// The layers a save's records create stay within one picture's worth of pixels: a
// record that would pass it is dropped and logged, whatever the save asks for.
#include "engine/savedata/foreign/replaybudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/layer/canimationlayer.h"
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/mja_writer.h"
#include "tests/support/shown_pictures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

std::shared_ptr<ISurface> SurfaceOf(int32_t width, int32_t height) {
  auto surface = std::make_shared<CSurface>();
  EXPECT_FALSE(surface->Init(width, height, ISurface::PIXEL_A8R8G8B8, 0));
  return surface;
}

TEST(CReplayBudget, TakesUpToItsLimitAndNothingOfWhatWouldPassIt) {
  CReplayBudget budget(1000);
  EXPECT_EQ(budget.Limit(), 1000);
  EXPECT_FALSE(budget.Take(600));
  EXPECT_TRUE(budget.Take(401));  // one byte too many: nothing taken
  EXPECT_EQ(budget.Used(), 600);
  EXPECT_FALSE(budget.Take(400));  // exactly the rest
  EXPECT_TRUE(budget.Take(1));
  EXPECT_FALSE(budget.Take(0));
  EXPECT_TRUE(budget.Take(-1));
  EXPECT_EQ(budget.Used(), 1000);
}

TEST(CReplayBudget, ASurfaceCountsOnceHoweverOftenItIsShown) {
  CReplayBudget budget(1000);
  const std::shared_ptr<ISurface> shared = SurfaceOf(10, 10);  // 400 bytes
  const std::shared_ptr<ISurface> other = SurfaceOf(5, 10);    // 200 bytes
  EXPECT_FALSE(budget.Take(0, {shared, shared, nullptr}));
  EXPECT_EQ(budget.Used(), 400);
  EXPECT_FALSE(budget.Take(0, {shared}));
  EXPECT_EQ(budget.Used(), 400);
  // Plain bytes and new surfaces together: 500 + 200 pass the 600 left, and neither
  // is taken; the surface is counted later when it fits.
  EXPECT_TRUE(budget.Take(500, {other, shared}));
  EXPECT_EQ(budget.Used(), 400);
  EXPECT_FALSE(budget.Take(400, {other, shared}));
  EXPECT_EQ(budget.Used(), 1000);
  EXPECT_FALSE(budget.Take(0, {other}));
  EXPECT_TRUE(budget.Take(0, {SurfaceOf(1, 1)}));
}

// A picture about to be decoded is asked for first, and taken once it is made.
TEST(CReplayBudget, RefusesAPictureItHasNoRoomForAndTakesNothingAsked) {
  CReplayBudget budget(1000);
  EXPECT_FALSE(budget.Refuses(1000));
  EXPECT_TRUE(budget.Refuses(1001));
  EXPECT_TRUE(budget.Refuses(-1));
  EXPECT_EQ(budget.Used(), 0);
  EXPECT_EQ(budget.Refusals(), 2);
}

// A counted picture is known while it lives, but kept alive by no count: one that went
// and is made again counts again.
TEST(CReplayBudget, KeepsNoPictureAlive) {
  CReplayBudget budget(1000);
  std::shared_ptr<ISurface> picture = SurfaceOf(10, 10);
  const std::weak_ptr<ISurface> counted = picture;
  EXPECT_FALSE(budget.Take(0, {picture}));
  picture.reset();
  EXPECT_TRUE(counted.expired());
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(budget.Take(0, {SurfaceOf(0, 0)}));
  EXPECT_FALSE(budget.Take(0, {SurfaceOf(10, 10)}));
  EXPECT_EQ(budget.Used(), 800);
}

// A holder's copy replaces the one before it: each slot is charged its largest copy
// once, a larger one only the difference, and a block's copies all or none.
TEST(CReplayBudget, AKeptCopyCountsOnceAtItsLargest) {
  CReplayBudget budget(1000);
  auto node = std::make_shared<int>(0);
  auto frame = std::make_shared<int>(0);
  EXPECT_FALSE(budget.TakeKept({{node, 0, 300}, {node, 1, 300}}));
  EXPECT_EQ(budget.Used(), 600);
  EXPECT_FALSE(budget.TakeKept({{node, 0, 300}, {node, 1, 100}}));
  EXPECT_EQ(budget.Used(), 600);
  EXPECT_FALSE(budget.TakeKept({{node, 0, 500}}));
  EXPECT_EQ(budget.Used(), 800);
  // 100 more for the node and 150 for the frame pass the 200 left: neither is taken.
  EXPECT_TRUE(budget.TakeKept({{node, 1, 400}, {frame, 0, 150}}));
  EXPECT_EQ(budget.Used(), 800);
  EXPECT_EQ(budget.Refusals(), 1);
  EXPECT_FALSE(budget.TakeKept({{frame, 0, 150}}));
  EXPECT_EQ(budget.Used(), 950);
  // A holder that went and was made again keeps copies anew.
  const std::weak_ptr<int> gone = frame;
  frame.reset();
  frame = std::make_shared<int>(0);
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(budget.TakeKept({{frame, 0, 150}}));
  EXPECT_FALSE(budget.TakeKept({{frame, 0, 50}}));
  EXPECT_EQ(budget.Used(), 1000);
}

TEST(CReplayBudget, TheEngineBudgetIsOnePicture) {
  EXPECT_EQ(CReplayBudget().Limit(), ISurface::MAX_BYTES);
  CReplayBudget budget;
  EXPECT_FALSE(budget.Take(int64_t{16384} * 16384 * 4));
  EXPECT_TRUE(budget.Take(1));
}

// The resident memory of this process.
int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

CScriptBlock PlainRecord(const std::string& id, int32_t width, int32_t height) {
  return CScriptBlock("lyc", 3,
                      {{"id", id},
                       {"width", std::to_string(width)},
                       {"height", std::to_string(height)},
                       {"color", "ff0000"}});
}

class ReplayBudgetTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  // Writes the slot `name` holding `records` as its layer records.
  void WriteSlot(const std::string& name, const std::map<std::string, std::vector<CScriptBlock>>& records) {
    WriteAlteredSave(name, [&records](CVelmora& e) { e.saveData->layerRecords = records; });
  }
  std::set<std::string> RecordedIds() {
    std::set<std::string> ids;
    for (const auto& [id, blocks] : engine->saveData->layerRecords)
      if (!blocks.empty()) ids.insert(id);
    return ids;
  }
  bool HasLayer(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
};

const char kPastBudget[] = "] レイヤーの画像が合わせて1024MBを超えるため、セーブデータから実行しません。";

TEST_F(ReplayBudgetTest, EightLayersOfTheLargestPlainSizeLoadOnlyAsFarAsOnePictureGoes) {
  game.Write("pic.png", test::FlatPng(8, 8, false, 0x40));
  const test::Bytes movie = test::WriteMja(10, false, test::FlatMjaFrames(2, 16, 16));
  game.Write("m.mja", std::string(movie.begin(), movie.end()));
  std::map<std::string, std::vector<CScriptBlock>> records;
  for (int i = 0; i < 8; ++i) {
    const std::string id = "l" + std::to_string(i);
    records[id] = {PlainRecord(id, 16384, 16384)};
  }
  // Once the first layer has taken all, a movie layer and an animation find no room.
  records["m"] = {CScriptBlock("video", 3, {{"id", "m"}, {"file", "m.mja"}})};
  records["n"] = {CScriptBlock("anime", 3, {{"id", "n"}, {"mode", "init"}, {"file", "pic.png"}})};
  WriteSlot("h.dat", records);
  const int64_t before = ResidentBytes();
  Tag("load", {{"file", "h.dat"}});
  const int64_t grown = ResidentBytes() - before;

  Lines expected;
  for (int i = 1; i < 8; ++i)
    expected.push_back("h.dat(3): [lyc color=\"ff0000\" height=\"16384\" id=\"l" + std::to_string(i) +
                       "\" width=\"16384\"" + kPastBudget);
  expected.push_back("h.dat(3): [video file=\"m.mja\" id=\"m\"" + std::string(kPastBudget));
  expected.push_back("h.dat(3): [anime file=\"pic.png\" id=\"n\" mode=\"init\"" + std::string(kPastBudget));
  EXPECT_EQ(Log(), expected);
  EXPECT_TRUE(HasLayer("l0"));
  for (const char* id : {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "m", "n"})
    EXPECT_FALSE(HasLayer(id)) << id;
  EXPECT_EQ(test::ShownPictureBytes(*engine), ISurface::MAX_BYTES);
  // The next save holds what is shown.
  EXPECT_EQ(RecordedIds(), (std::set<std::string>{"l0"}));
  // One picture's worth, not eight.
  EXPECT_LT(grown, ISurface::MAX_BYTES + ISurface::MAX_BYTES / 2);
}

TEST_F(ReplayBudgetTest, ALayerPastTheBudgetIsNotMadeAtAll) {
  std::map<std::string, std::vector<CScriptBlock>> records = {{"a", {PlainRecord("a", 2, 2)}}};
  for (int i = 0; i < 8; ++i) {
    const std::string id = "l" + std::to_string(i);
    records[id] = {PlainRecord(id, 16384, 16384), CScriptBlock("lyprop", 3, {{"id", id}, {"left", "10"}})};
  }
  WriteSlot("h.dat", records);
  const int64_t before = ResidentBytes();
  Tag("load", {{"file", "h.dat"}});
  const int64_t grown = ResidentBytes() - before;
  // Each layer's making is logged; the changes of a layer that is not there go with it.
  EXPECT_EQ(Log().size(), 8u);
  EXPECT_TRUE(HasLayer("a"));
  EXPECT_EQ(RecordedIds(), (std::set<std::string>{"a"}));
  EXPECT_EQ(test::ShownPictureBytes(*engine), 16);
  EXPECT_LT(grown, ISurface::MAX_BYTES / 8);
}

TEST_F(ReplayBudgetTest, RecordsCountByTheSurfacesTheyReallyGet) {
  game.Write("pic.png", test::FlatPng(8, 8, false, 0x40));                              // 256 bytes
  game.Write("pic2.png", test::FlatPng(8, 8, false, 0x40));                             // 256 bytes
  game.Write("big.png", test::FlatPng(128, 128, false, 0x40));                          // 65536 bytes
  game.Write("grey.png", test::FlatPng(8, 8, true, 0x80));                              // 64 bytes: a mask
  const test::Bytes movie = test::WriteMja(10, false, test::FlatMjaFrames(2, 16, 16));  // 1024 bytes
  game.Write("m.mja", std::string(movie.begin(), movie.end()));
  const CScriptBlock frameTooBig =
      CScriptBlock("anime", 3, {{"id", "f"}, {"mode", "add"}, {"time", "100"}, {"file", "big.png"}});
  engine->saveData->layerRecords = {
      {"a", {CScriptBlock("lyc", 3, {{"id", "a"}, {"file", "pic.png"}})}},
      {"c", {CScriptBlock("lyc", 3, {{"id", "c"}, {"file", "pic.png"}})}},
      {"d", {PlainRecord("d", 16, 16)}},
      {"e", {PlainRecord("e", 64, 64), CScriptBlock("lyprop", 3, {{"id", "e"}, {"left", "10"}})}},
      {"f",
       {CScriptBlock("anime", 3, {{"id", "f"}, {"mode", "init"}, {"file", "pic2.png"}}), frameTooBig,
        CScriptBlock("anime", 3, {{"id", "f"}, {"mode", "add"}, {"time", "200"}, {"file", "pic.png"}})}},
      {"g", {CScriptBlock("video", 3, {{"id", "g"}, {"file", "m.mja"}})}},
      {"h", {PlainRecord("h", 40, 40)}},
      {"k", {CScriptBlock("lyc", 3, {{"id", "k"}, {"file", "pic2.png"}, {"mask", "grey.png"}})}},
      {"l",
       {CScriptBlock(
           "lyc", 3,
           {{"id", "l"}, {"file", "nosuch.png"}, {"width", "8"}, {"height", "8"}, {"color", "ff0000"}})}}};
  // The lyc records first, by id: a 256; c 0, its picture is a's; d 1024; e 16384
  // would pass what is left; h 6400; k 256, its mask 64 and the copy of its masked
  // picture that drawing keeps 256; l, whose file is nowhere, 256 as a plain layer:
  // 8512. Then f's first frame 0 (k's picture), its frame of 65536 passes, its next 0
  // (a's picture); and the movie's picture, 1024, passes too.
  CReplayBudget budget(9000);
  ReplayLayerRecords(*engine, budget, "mix.dat");
  EXPECT_EQ(budget.Used(), 8512);
  const std::string past = "] レイヤーの画像が合わせて1MBを超えるため、セーブデータから実行しません。";
  EXPECT_EQ(Log(), (Lines{"mix.dat(3): [lyc color=\"ff0000\" height=\"64\" id=\"e\" width=\"64\"" + past,
                          "mix.dat(3): [anime file=\"big.png\" id=\"f\" mode=\"add\" time=\"100\"" + past,
                          "mix.dat(3): [video file=\"m.mja\" id=\"g\"" + past}));
  for (const char* id : {"a", "c", "d", "f", "h", "k", "l"}) EXPECT_TRUE(HasLayer(id)) << id;
  EXPECT_FALSE(HasLayer("e"));
  EXPECT_FALSE(HasLayer("g"));
  auto animation =
      std::dynamic_pointer_cast<CAnimationLayer>(engine->stage->root->FindLayer("f")->PeekBack());
  ASSERT_TRUE(animation);
  std::set<int32_t> times;
  for (const auto& [time, frame] : animation->GetFrames()) times.insert(time);
  EXPECT_EQ(times, (std::set<int32_t>{0, 200}));
  EXPECT_EQ(RecordedIds(), (std::set<std::string>{"a", "c", "d", "f", "h", "k", "l"}));
  const std::vector<CScriptBlock>& frames = engine->saveData->layerRecords["f"];
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), frameTooBig), 0);
  // Every picture held for the weighing went back: only the layers use them.
  CSurfaceManager& pictures = *engine->stage->surfaceManager;
  const auto inUse = [&](const char* name) {
    auto found = pictures.GetLoaded().find(name);
    return found == pictures.GetLoaded().end() ? 0 : pictures.GetRefCount(found->second.get());
  };
  EXPECT_EQ(inUse("pic.png"), 3);   // a, c and f's last frame
  EXPECT_EQ(inUse("pic2.png"), 2);  // k and f's first frame
  EXPECT_EQ(inUse("grey.png"), 1);  // k's mask
  EXPECT_EQ(inUse("big.png"), 0);
}

TEST_F(ReplayBudgetTest, EachEditedCopyOfASharedPictureCountsAsAPictureOfItsOwn) {
  game.Write("pic.png", test::FlatPng(8, 8, false, 0x40));  // 256 bytes
  for (int i = 0; i < 6; ++i) {
    const std::string id = "l" + std::to_string(i);
    engine->saveData->layerRecords[id] = {CScriptBlock("lyc", 3, {{"id", id}, {"file", "pic.png"}}),
                                          CScriptBlock("lyedit", 3, {{"id", id}, {"mode", "negative"}})};
  }
  // The shared picture once, then a copy of it for each edit while there is room:
  // three of the six.
  CReplayBudget budget(4 * 256);
  ReplayLayerRecords(*engine, budget, "edit.dat");
  EXPECT_EQ(budget.Used(), 4 * 256);
  const std::string past = "] レイヤーの画像が合わせて1MBを超えるため、セーブデータから実行しません。";
  EXPECT_EQ(Log(), (Lines{"edit.dat(3): [lyedit id=\"l3\" mode=\"negative\"" + past,
                          "edit.dat(3): [lyedit id=\"l4\" mode=\"negative\"" + past,
                          "edit.dat(3): [lyedit id=\"l5\" mode=\"negative\"" + past}));
  CSurfaceManager& pictures = *engine->stage->surfaceManager;
  const std::shared_ptr<ISurface> shared = pictures.GetLoaded().at("pic.png");
  EXPECT_EQ(pictures.GetRefCount(shared.get()), 3);
  for (int i = 0; i < 6; ++i) {
    const std::string id = "l" + std::to_string(i);
    SCOPED_TRACE(id);
    const bool edited = i < 3;
    ASSERT_TRUE(HasLayer(id));
    EXPECT_EQ(engine->stage->root->Find(id)->GetSurface() != shared, edited);
    EXPECT_EQ(engine->saveData->layerRecords[id].size(), edited ? 2u : 1u);
  }
}

TEST_F(ReplayBudgetTest, TheGamesOwnLayersReplayAsTheyWereSaved) {
  game.Write("pic.png", test::FlatPng(8, 8, false, 0x40));
  game.Write("main.iet",
             "[lyc id=bg width=800 height=600 color=000000][lyc id=p file=pic.png]"
             "[anime id=f mode=init file=pic.png][anime id=f mode=add time=100 file=pic.png]"
             "[lyprop id=p alpha=100][lyc id=q file=pic.png][lyedit id=q mode=negative]"
             "[save file=s.dat][stop]\n");
  engine.reset();
  ASSERT_FALSE(Start());
  RunFrames(2);
  const auto saved = engine->saveData->layerRecords;
  ASSERT_EQ(saved.size(), 4u);
  Log();
  Tag("load", {{"file", "s.dat"}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(engine->saveData->layerRecords, saved);
  ASSERT_TRUE(HasLayer("p"));
  EXPECT_EQ(engine->stage->root->FindLayer("p")->GetFadeAlpha(), 100);
}

}  // namespace
}  // namespace velmora
