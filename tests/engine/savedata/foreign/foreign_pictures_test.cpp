// The pictures that the blocks of a save from elsewhere make after its load (queued on
// its cursor, or handlers it left) take from the one budget of pixels its pages and
// records take from: a picture past it is refused from its file's header before it is
// decoded, the first such block is logged, later blocks make what fits, and each picture
// counts once however often it is shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/text/ctextline.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/mja_writer.h"
#include "tests/support/shown_pictures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<CScriptBlock>;

// One picture of 64 x 64 (16 KiB of pixels) fits, and a few hundred bytes beside it.
constexpr int64_t kBudget = 20000;
constexpr int64_t kPictureBytes = 64 * 64 * 4;
const char kPicturesPastBudget[] =
    "外から来たセーブのタグが作る画像が合わせて1MBを超えるため、このタグの画像を作りません。";

class ForeignPicturesTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    for (const char* name : {"p1.png", "p2.png", "p3.png"})
      game.Write(name, test::FlatPng(64, 64, false, 0x40));
    game.Write("small.png", test::FlatPng(8, 8, false, 0x80));
    game.Write("grey.png", test::FlatPng(64, 64, true, 0x80));
    // Its header tells a picture of 64 x 64, but its data holds one row: a reader that
    // decoded it would find it broken.
    const test::Bytes cut = test::PngClaimingRows(64, 64, 1);
    game.Write("cut.png", std::string(cut.begin(), cut.end()));
    const test::Bytes movie = test::WriteMja(10, false, test::FlatMjaFrames(2, 64, 64));
    game.Write("m.mja", std::string(movie.begin(), movie.end()));
    Run("[stop]\n");
    Log();
  }

  // Loads a save of `origin` whose cursor queue holds `blocks` (and no layers or page
  // of an earlier load), within a budget of pixels of `limit`, and runs the frames in
  // which they run: what was logged.
  Lines LoadQueuing(const Blocks& blocks, int64_t limit = kBudget,
                    CSaveData::Origin origin = CSaveData::Origin::kForeign) {
    WriteAlteredSave(
        "q.dat",
        [&blocks](CVelmora& e) {
          e.saveData->layerRecords.clear();
          e.saveData->pageBlocks.clear();
          for (const CScriptBlock& block : blocks) e.caret.queue.push_back(block);
          e.SetState(CVelmora::RUNNING);
        },
        origin);
    engine->saveData->replayBudgetLimit = limit;
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "q.dat"}});
    RunFrames(3);
    return Log();
  }
  bool HasLayer(const std::string& id) { return engine->stage->root->FindLayer(id) != nullptr; }
  // The budget of the last load from elsewhere.
  const CReplayBudget& LoadsPixels() {
    return engine->foreignLoads.LoadsInARow(engine->TakenInputs())->Media().pixels;
  }
};

TEST_F(ForeignPicturesTest, QueuedPicturesPastTheBudgetAreRefusedBeforeTheyAreDecoded) {
  const Lines log = LoadQueuing(
      {CScriptBlock("lyc", 0, {{"id", "a"}, {"file", "p1.png"}}),
       CScriptBlock("lyc", 0, {{"id", "b"}, {"file", "p2.png"}}),
       CScriptBlock("lyc", 0, {{"id", "c"}, {"file", "cut.png"}}),
       // What fits is made after them: a small plain layer, and
       // the first picture again, which costs nothing more.
       CScriptBlock("lyc", 0, {{"id", "d"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
       CScriptBlock("lyc", 0, {{"id", "e"}, {"file", "p1.png"}})});
  // One line for the load: the broken picture was refused from its header, unread.
  ASSERT_EQ(log.size(), 1u) << log.front();
  EXPECT_EQ(log[0],
            std::string("q.dat: [lyc] ") + kPicturesPastBudget + "以降も収まらない画像は作りません。");
  for (const char* id : {"a", "d", "e"}) EXPECT_TRUE(HasLayer(id)) << id;
  EXPECT_FALSE(HasLayer("b"));
  EXPECT_FALSE(HasLayer("c"));
  EXPECT_EQ(test::ShownPictureBytes(*engine), kPictureBytes + 16);
  EXPECT_EQ(LoadsPixels().Used(), kPictureBytes + 16);
  EXPECT_EQ(engine->stage->surfaceManager->GetLoaded().count("p2.png"), 0u);
  EXPECT_EQ(engine->stage->surfaceManager->GetCached().count("p2.png"), 0u);

  // The player's own save of the same makes all it asks for.
  EXPECT_EQ(LoadQueuing({CScriptBlock("lyc", 0, {{"id", "a"}, {"file", "p1.png"}}),
                         CScriptBlock("lyc", 0, {{"id", "b"}, {"file", "p2.png"}})},
                        kBudget, CSaveData::Origin::kOwn),
            Lines{});
  EXPECT_TRUE(HasLayer("b"));
}

// A picture that went is made again when shown again: it counts again, and the budget
// kept none of them alive meanwhile.
TEST_F(ForeignPicturesTest, ThePicturesCountedAreNotKeptAlive) {
  engine->stage->surfaceManager->ClearCache();
  LoadQueuing({CScriptBlock("lyc", 0, {{"id", "a"}, {"file", "p1.png"}})}, 3 * kPictureBytes);
  const std::weak_ptr<ISurface> shown = engine->stage->root->Find("a")->GetSurface();
  Tag("lydel", {{"id", "a"}});
  engine->stage->surfaceManager->ClearCache();
  EXPECT_TRUE(shown.expired());
  EXPECT_EQ(LoadsPixels().Used(), kPictureBytes);
}

struct PictureCase {
  const char* what;
  Blocks blocks;
  // What the blocks made, when the budget had room.
  std::function<bool(CVelmora&)> made;
};

// Each case's blocks come after a first picture of the budget's: what they make finds
// no room.
std::vector<PictureCase> PictureCases() {
  const auto hasLayer = [](const char* id) {
    return [id](CVelmora& e) { return e.stage->root->FindLayer(id) != nullptr; };
  };
  return {
      {"a plain layer",
       {CScriptBlock("lyc", 0, {{"id", "k"}, {"width", "64"}, {"height", "64"}, {"color", "FF0000"}})},
       hasLayer("k")},
      {"a mask",
       {CScriptBlock("lyc", 0, {{"id", "k"}, {"file", "small.png"}, {"mask", "grey.png"}})},
       hasLayer("k")},
      {"an animation's frame",
       {CScriptBlock("anime", 0, {{"id", "k"}, {"mode", "init"}, {"file", "p2.png"}})},
       hasLayer("k")},
      {"the copy that an edit makes",
       {CScriptBlock("lyc", 0, {{"id", "k"}, {"file", "p1.png"}}),
        CScriptBlock("lyedit", 0, {{"id", "k"}, {"mode", "negative"}})},
       [](CVelmora& e) {
         return e.stage->surfaceManager->GetRefCount(e.stage->root->Find("k")->GetSurface().get()) == 0;
       }},
      {"a movie's picture", {CScriptBlock("video", 0, {{"id", "k"}, {"file", "m.mja"}})}, hasLayer("k")},
      {"a transition's rule",
       {CScriptBlock("trans", 0, {{"type", "2"}, {"rule", "grey.png"}, {"time", "100000"}})},
       [](CVelmora& e) { return e.stage->transitionMode == 2; }},
      {"a slider's pictures",
       {CScriptBlock("slider", 0,
                     {{"id", "k"},
                      {"x", "0"},
                      {"y", "0"},
                      {"width", "64"},
                      {"background_path", "p2.png"},
                      {"controller_path", "small.png"},
                      {"var_name", "t.v"},
                      {"var_min", "0"},
                      {"var_max", "10"}})},
       [](CVelmora& e) { return e.stage->sliders.count("k") != 0; }},
      {"the glyph page of a character",
       {CScriptBlock("print", 0, {{"data", "\x82\xa0"}})},
       [](CVelmora& e) {
         for (const auto& line : e.stage->currentMessageLayer->GetLines())
           for (const auto& block : line->GetBlocks())
             for (const auto& c : block->GetChars())
               if (c->GetGlyphLayer()) return true;
         return false;
       }},
  };
}

TEST_F(ForeignPicturesTest, EveryKindOfPictureTakesFromTheBudget) {
  for (const PictureCase& c : PictureCases()) {
    SCOPED_TRACE(c.what);
    Blocks blocks{CScriptBlock("lyc", 0, {{"id", "first"}, {"file", "p1.png"}})};
    blocks.insert(blocks.end(), c.blocks.begin(), c.blocks.end());
    const Lines log = LoadQueuing(blocks, ISurface::MAX_BYTES);
    EXPECT_EQ(log, Lines{});
    EXPECT_TRUE(c.made(*engine));
    const Lines past = LoadQueuing(blocks);
    EXPECT_FALSE(c.made(*engine));
    ASSERT_EQ(past.size(), 1u) << ::testing::PrintToString(past);
    EXPECT_NE(past[0].find(kPicturesPastBudget), std::string::npos) << past[0];
    EXPECT_EQ(past[0].rfind("q.dat: [" + c.blocks.back().command + "]", 0), 0u) << past[0];
    EXPECT_LE(LoadsPixels().Used(), kBudget);
  }
}

// A movie layer's picture, weighed by its first frame, grows no larger with later
// frames in a save from elsewhere; the player's own plays them as they are.
TEST_F(ForeignPicturesTest, AMoviesLaterFramesStayWithinItsFirstFramesSize) {
  std::vector<test::MjaFrame> frames = test::FlatMjaFrames(1, 16, 16);
  frames.push_back(test::FlatMjaFrames(2, 64, 64)[1]);
  const test::Bytes movie = test::WriteMja(10, false, frames);
  game.Write("grow.mja", std::string(movie.begin(), movie.end()));
  for (const auto origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    SCOPED_TRACE(origin == CSaveData::Origin::kOwn ? "the player's own save" : "a save from elsewhere");
    EXPECT_EQ(LoadQueuing({CScriptBlock("video", 0, {{"id", "m"}, {"file", "grow.mja"}})},
                          ISurface::MAX_BYTES, origin),
              Lines{});
    engine->stage->Flip();
    for (int i = 0; i < 12; ++i) {
      RunFrames(1);
      engine->stage->Draw();  // the nodes step their movies as they are drawn
    }
    const int32_t side = origin == CSaveData::Origin::kOwn ? 64 : 16;
    EXPECT_EQ(engine->stage->root->Find("m")->GetSurface()->GetWidth(), side);
  }
}

// An ordinary scene saved by the player and handed to another: the same pictures come
// back, nothing is refused, and the next save holds what the first did.
TEST_F(ForeignPicturesTest, AnOrdinaryScenesPicturesComeBackFromASaveFromElsewhere) {
  game.Write("bg.png", test::FlatPng(64, 48, false, 0x20));
  game.Write("chara.png", test::FlatPng(32, 40, false, 0xA0));
  game.Write("chara_mask.png", test::FlatPng(32, 40, true, 0xFF));
  engine.reset();
  Run("[lyc id=bg file=bg.png][lyc id=chara file=chara.png mask=chara_mask.png]"
      "[anime id=f mode=init file=p1.png][anime id=f mode=add time=100 file=p2.png]"
      "[lyc id=q file=p3.png][lyedit id=q mode=negative][video id=m file=m.mja]"
      "[link label=x]\x82\xa0\x82\xa2[/link][save file=own.dat][stop]\n*x\n[stop]\n");
  RunFrames(2);
  Log();
  Tag("load", {{"file", "own.dat"}});
  const auto records = engine->saveData->layerRecords;
  const auto page = engine->saveData->pageBlocks;
  const int64_t shown = test::ShownPictureBytes(*engine);
  ASSERT_EQ(records.size(), 5u);
  WriteAlteredSave("far.dat", [](CVelmora&) {});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "far.dat"}});
  RunFrames(2);
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(engine->saveData->layerRecords, records);
  EXPECT_EQ(engine->saveData->pageBlocks, page);
  EXPECT_EQ(test::ShownPictureBytes(*engine), shown);
}

}  // namespace
}  // namespace velmora
