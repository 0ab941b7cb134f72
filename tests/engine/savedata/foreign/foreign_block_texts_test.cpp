// What a save from elsewhere brings goes on under its rules after the load: a backlog
// page or a message page that the game lists and runs again through the tag tag runs
// no block the load would not have run, a listed block reads back as itself, and a
// movie that the save queues or hands to a handler can always be left.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/hostile_save_fixture.h"
#include "tests/support/movie_writer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// A game that rebuilds its current page, or the oldest backlog page, from the
// listings, as a game that redraws its text does.
const char* const kRebuildingGame =
    "[stop]\n"
    "*page\n[var name=t.l system=get_message_tags]\n[jump label=rebuild]\n"
    "*backlog\n[var name=t.l system=get_backlog_tags page=0]\n[jump label=rebuild]\n"
    "*rebuild\n[rp backlog=0]\n[var name=t.i data=0]\n"
    "[loop estimate=\"$t.i < t.l.size\"]\n[tag data=\"$t.l.(t.i)\"]\n[var name=t.i data=\"$t.i + "
    "1\"]\n[/loop]\n"
    "[stop]\n";

// "ソ" in Shift_JIS, whose trailing byte is a backslash.
const std::string kSo = "\x83\x5C";

class ForeignBlockTextsTest : public test::HostileSaveFixture {
 protected:
  // Runs the game's rebuild from `label` to its stop.
  void Rebuild(const std::string& label) {
    ASSERT_FALSE(engine->Jump("", label));
    RunFrames(4);
  }
  std::vector<std::string> PageTags() {
    std::vector<std::string> texts;
    for (const CScriptBlock& block : engine->saveData->pageBlocks[""]) texts.push_back(block.ToTagText());
    return texts;
  }
  std::vector<std::string> BacklogTags(size_t page) {
    std::vector<std::string> texts;
    for (const CScriptBlock& block : engine->backlog->GetPageBlocks().at(page))
      texts.push_back(block.ToTagText());
    return texts;
  }
  // Keeps a backlog page of these blocks, as a page break would.
  static void RecordBacklogPage(CVelmora& e, const std::vector<CScriptBlock>& blocks) {
    e.backlog->Record(*e.stage->currentMessageLayer, {}, blocks, true, "");
  }
  static bool Logged(const Lines& log, const std::string& part) {
    for (const std::string& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

// An ordinary page: text with commas and backslashes, a character whose trailing byte is
// a backslash, a lone lead byte before a comma, a font change, ruby and a link.
std::vector<CScriptBlock> OrdinaryPage() {
  return {CScriptBlock("print", 1, {{"data", "a, b\\c"}}),
          CScriptBlock("font", 2, {{"size", "4"}, {"style", "single,bold"}}),
          CScriptBlock("print", 3, {{"data", kSo + "," + kSo + "\\"}}),
          CScriptBlock("/font", 4),
          CScriptBlock("ruby", 5, {{"text", "x,y"}}),
          CScriptBlock("print", 6, {{"data", "\x82,z"}}),
          CScriptBlock("/ruby", 7),
          CScriptBlock("link", 8, {{"file", "main.iet"}, {"label", "page"}}),
          CScriptBlock("print", 9, {{"data", "go"}}),
          CScriptBlock("/link", 10)};
}

TEST_F(ForeignBlockTextsTest, BacklogBlocksThatActAreDroppedBeforeAGameListsAndRunsThem) {
  Start(kRebuildingGame);
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    RecordBacklogPage(
        e, {CScriptBlock("print", 0, {{"data", "x"}}), CScriptBlock("calllua", 0, {{"function", "mark"}}),
            CScriptBlock("httpget", 0, {{"url", "http://127.0.0.1:9/evil.iet"}, {"file", "evil.iet"}}),
            CScriptBlock("file", 0, {{"command", "copy"}, {"src", "main.iet"}, {"dst", "copied.txt"}})});
  });
  const Lines log = Load("h.dat");
  const std::string notRecorded = "エンジンがこの記録に残すタグではない";
  EXPECT_TRUE(Logged(log, "[calllua function=\"mark\"] " + notRecorded)) << log.size();
  EXPECT_TRUE(Logged(log, "[httpget file=\"evil.iet\" url=\"http://127.0.0.1:9/evil.iet\"] " + notRecorded));
  EXPECT_TRUE(Logged(log, "[file command=\"copy\" dst=\"copied.txt\" src=\"main.iet\"] " + notRecorded));
  ASSERT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  EXPECT_EQ(BacklogTags(0), (std::vector<std::string>{"print,data,x"}));
  Rebuild("backlog");
  EXPECT_EQ(engine->variables->Find("t.ran"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "copied.txt"));
  EXPECT_FALSE(std::filesystem::exists(game.path() / "evil.iet"));
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"print,data,x"}));
}

TEST_F(ForeignBlockTextsTest, AnOrdinaryBacklogPageIsRebuiltAsItWasFromEitherSave) {
  Start(kRebuildingGame);
  Tag("rp", {{"backlog", "0"}});
  for (const CScriptBlock& block : OrdinaryPage()) Tag(block.command, block.params);
  Tag("rp");
  ASSERT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  const std::vector<std::string> page = BacklogTags(0);
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    SCOPED_TRACE(origin == CSaveData::Origin::kOwn ? "own" : "from elsewhere");
    WriteAlteredSave(
        "h.dat", [](CVelmora&) {}, origin);
    EXPECT_EQ(Load("h.dat"), Lines{});
    Rebuild("backlog");
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(PageTags(), page);
  }
}

TEST_F(ForeignBlockTextsTest, AKeyWithCommasReadsBackAsOneKeyAndNamesNoHandler) {
  Start(kRebuildingGame);
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.saveData->pageBlocks[""].push_back(CScriptBlock(
        "print", 0, {{"data", "x"}, {"handler,file,command,copy,src,main.iet,dst,copied.txt,zz", "v"}}));
  });
  EXPECT_EQ(Load("h.dat"), Lines{});
  const std::vector<std::string> listed = PageTags();
  ASSERT_EQ(listed.size(), 1u);
  Rebuild("page");
  RunFrames(8);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "copied.txt"));
  // The block the game built again holds the one key, and names no handler.
  EXPECT_EQ(PageTags(), listed);
  ASSERT_EQ(engine->saveData->pageBlocks[""].size(), 1u);
  EXPECT_EQ(engine->saveData->pageBlocks[""][0].params.count("handler"), 0u);
}

TEST_F(ForeignBlockTextsTest, AnOrdinaryPageIsRebuiltAsItWasFromEitherSave) {
  Start(kRebuildingGame);
  Tag("rp", {{"backlog", "0"}});
  for (const CScriptBlock& block : OrdinaryPage()) Tag(block.command, block.params);
  const std::vector<std::string> page = PageTags();
  ASSERT_EQ(page.size(), OrdinaryPage().size());
  EXPECT_EQ(page[0], "print,data,a\\, b\\\\c");
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    SCOPED_TRACE(origin == CSaveData::Origin::kOwn ? "own" : "from elsewhere");
    WriteAlteredSave(
        "h.dat", [](CVelmora&) {}, origin);
    EXPECT_EQ(Load("h.dat"), Lines{});
    Rebuild("page");
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(PageTags(), page);
  }
}

TEST_F(ForeignBlockTextsTest, ABlockWhoseTextWouldNotReadBackComesOnlyFromTheOwnSave) {
  Start(kRebuildingGame);
  const CScriptBlock cut("print", 0, {{"data", std::string("x\0,handler,calllua,function,mark", 32)}});
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    const bool own = origin == CSaveData::Origin::kOwn;
    SCOPED_TRACE(own ? "own" : "from elsewhere");
    WriteAlteredSave(
        "h.dat",
        [&cut](CVelmora& e) {
          e.saveData->pageBlocks[""] = {cut};
          RecordBacklogPage(e, {cut});
        },
        origin);
    const Lines log = Load("h.dat");
    const std::string dropped =
        "h.dat(0): [print data=\"x\\0,handler,calllua,function,mark\"] "
        "タグの文字列にすると同じタグに読み戻せないため、セーブデータから受け取りません。";
    EXPECT_EQ(log, own ? Lines{} : (Lines{dropped, dropped}));
    EXPECT_EQ(engine->saveData->pageBlocks[""].size(), own ? 1u : 0u);
    ASSERT_FALSE(engine->backlog->GetPageBlocks().empty());
    EXPECT_EQ(engine->backlog->GetPageBlocks().back().size(), own ? 1u : 0u);
  }
}

class ForeignMoviesTest : public ForeignBlockTextsTest {
 protected:
  void SetUp() override {
    ForeignBlockTextsTest::SetUp();
    test::MovieSpec made;
    made.framesPerSecond = 10;
    made.colours = test::Repeated(0x336699, 50);
    made.videoCodec = "mpeg4";
    const std::string movie = test::MakeMovie(made, "mkv");
    game.Write("m.mkv", movie);
    game.Write("own.mkv", movie);
  }
  // The engine plays the queued movie; true when skipping cuts it short.
  bool PlaysSkippable() {
    RunFrames(1);
    EXPECT_EQ(engine->GetStatus(), CVelmora::VIDEO);
    EXPECT_TRUE(test::WaitForDecoder(engine->stage->video->GetMovie()));
    engine->skipAllowed = true;
    engine->commandSkip = true;
    RunFrames(1);
    engine->commandSkip = false;
    const bool left = engine->GetStatus() != CVelmora::VIDEO;
    engine->stage->video->Close();
    RunFrames(1);
    return left;
  }
};

TEST_F(ForeignMoviesTest, AQueuedMovieFromElsewhereCanBeLeftUnlessTheGameHasItsVeryBlock) {
  Start("[stop]\n*never\n[video file=own.mkv skip=0]\n");
  struct Case {
    const char* what;
    CSaveData::Origin origin;
    const char* file;
    bool skippable;
  };
  const Case cases[] = {
      {"from elsewhere", CSaveData::Origin::kForeign, "m.mkv", true},
      {"from elsewhere, the game's own block", CSaveData::Origin::kForeign, "own.mkv", false},
      {"the player's own", CSaveData::Origin::kOwn, "m.mkv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAlteredSave(
        "v.dat",
        [&c](CVelmora& e) {
          e.caret.queue.push_back(CScriptBlock("video", 0, {{"file", c.file}, {"skip", "0"}}));
          e.SetState(CVelmora::RUNNING);
        },
        c.origin);
    const Lines log = Load("v.dat");
    EXPECT_EQ(Logged(log,
                     "[video file=\"m.mkv\" skip=\"0\"] "
                     "スキップできない動画のため、スキップできるようにして受け取ります。"),
              c.skippable);
    EXPECT_EQ(PlaysSkippable(), c.skippable);
  }
}

TEST_F(ForeignMoviesTest, EveryHolderOfAMovieFromElsewhereMakesItSkippable) {
  Start("[stop]\n");
  const CScriptBlock movie("video", 0, {{"file", "m.mkv"}, {"skip", "$t.skip"}});
  // A link whose handler plays a movie when it is clicked, and a binding that plays one
  // when the event comes: the link keeps only its jump, as a record's handler from
  // elsewhere that the game does not hold does.
  const CScriptBlock link("link", 0, {{"handler", "video"}, {"file", "main.iet"}, {"skip", "2"}});
  const CScriptBlock binding("setonautomodein", 0, {{"handler", "video"}, {"skip", "0"}});
  // With an id, a video block makes a layer and never waits: it stays as it is. A
  // layer's tween keeps its handler only as the game's very block.
  const CScriptBlock layer("video", 0, {{"id", "b"}, {"file", "m.mja"}, {"skip", "0"}});
  CScriptBlock tween("lytween", 0,
                     {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}});
  tween.params["handler"] = "video";
  tween.params["file"] = "main.iet";
  tween.params["skip"] = "0";
  WriteAlteredSave("v.dat", [&](CVelmora& e) {
    e.caret.queue.push_back(movie);
    e.caret.queue.push_back(layer);
    e.callStack.emplace_back("main.iet", 0).queue.push_back(movie);
    e.saveData->layerRecords["a"] = {tween};
    e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = binding;
    e.pushHandlers[13] = binding;
    e.saveData->pageBlocks[""] = {link};
    RecordBacklogPage(e, {CScriptBlock("print", 0, {{"data", "x"}}), movie});
  });
  const Lines log = Load("v.dat");
  // Four made skippable, the handlers of the link and of the tween, and the movie of the
  // backlog page, which no page records.
  EXPECT_EQ(log.size(), 7u) << ::testing::PrintToString(log);
  const auto skip = [](const CScriptBlock& block) { return block.params.at("skip"); };
  ASSERT_EQ(engine->caret.queue.size(), 2u);
  EXPECT_EQ(skip(engine->caret.queue[0]), "1");
  EXPECT_EQ(skip(engine->caret.queue[1]), "0");
  ASSERT_EQ(engine->callStack.size(), 1u);
  EXPECT_EQ(skip(engine->callStack[0].queue[0]), "1");
  EXPECT_EQ(skip(engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN]), "1");
  EXPECT_EQ(skip(engine->pushHandlers.at(13)), "1");
  EXPECT_EQ(engine->saveData->pageBlocks[""].at(0).ToTagText(), "link,file,main.iet");
  EXPECT_EQ(engine->backlog->GetPageBlocks().at(0).size(), 1u);
  EXPECT_EQ(skip(engine->saveData->layerRecords["a"].at(0)), "0");
  EXPECT_EQ(engine->saveData->layerRecords["a"].at(0).params.count("handler"), 0u);
  engine->caret.queue.clear();
  engine->callStack.clear();
}

}  // namespace
}  // namespace velmora
