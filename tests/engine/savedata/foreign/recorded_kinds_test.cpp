// A record of a save from elsewhere holds only the kinds of block that the engine records
// there: what a game lists of a page (get_message_tags, get_backlog_tags) and runs again
// through the tag tag, as its own, is what a page records, and a link's handler from
// elsewhere does not come back with it. The player's own saves keep what they hold, but
// for the blocks that came from elsewhere; an ordinary page comes back as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefilequeue.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace recorded_kinds {
namespace {

using Lines = std::vector<std::string>;
using Origin = CSaveData::Origin;

const char kNotRecordedThere[] = "エンジンがこの記録に残すタグではないため、セーブデータから受け取りません。";
const char kHandlerDropped[] = "ゲームのスクリプトにないハンドラとその値を外して受け取ります。";

CScriptBlock Block(const std::string& command, CScriptBlock::Params params = {}) {
  return CScriptBlock(command, 0, std::move(params));
}

// Keeps a backlog page of these blocks, as a page break would.
void RecordBacklogPage(CVelmora& e, const std::vector<CScriptBlock>& blocks) {
  e.backlog->Record(*e.stage->currentMessageLayer, {}, blocks, true, "");
}

// The game rebuilds its current page, or the oldest backlog page, from the listings
// through the tag tag, as a game that redraws its text does; its choice is a label that
// a link names, and one of its links hands a flag to a handler.
const std::string kRebuildingGame =
    "[stop]\n"
    "*page\n[var name=t.l system=get_message_tags]\n[jump label=rebuild]\n"
    "*backlog\n[var name=t.l system=get_backlog_tags page=0]\n[jump label=rebuild]\n"
    "*rebuild\n[rp backlog=0]\n[var name=t.i data=0]\n"
    "[loop estimate=\"$t.i < t.l.size\"]\n[tag data=\"$t.l.(t.i)\"]\n[var name=t.i data=\"$t.i + 1\"]\n"
    "[/loop]\n[stop]\n"
    "*choice\n[var name=t.chosen data=1]\n[stop]\n"
    "*never\n[link label=choice handler=var name=t.linked data=1]\n[stop]\n";

class RecordedKindsTest : public test::TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    // A tenth of a second of sound, for the voices.
    game.Write("v.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 440.0))));
    Run(kRebuildingGame);
    // The player's data, in its files too: a load reads them again.
    engine->variables->SetString("g.route", "player's");
    engine->variables->SetString("s.bgmvol", "800");
    engine->saveData->SaveGlobalData(true);
    CSaveFileQueue::WaitForAll();
    // The game as it started, which each case begins from.
    Tag("save", {{"file", "clean.dat"}});
    Log();
  }

  Lines Load(const std::string& name) {
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    RunFrames(2);
    return Log();
  }
  // Runs the game's rebuild from `label` to its stop.
  void Rebuild(const std::string& label) {
    ASSERT_FALSE(engine->Jump("", label));
    engine->SetState(CVelmora::RUNNING);
    RunFrames(4);
  }
  // Clicks every link of every message layer, as the player would, and runs what they
  // do.
  void ClickLinks() {
    for (const auto& [name, shown] : engine->stage->messageLayers)
      if (auto* links = dynamic_cast<CLinkableTextLayer*>(shown.layer.get()))
        for (const CLinkableTextLayer::LinkPtr& link :
             std::vector<CLinkableTextLayer::LinkPtr>(links->GetLinks()))
          if (!link->GetChars().empty()) {
            link->GetChars().front()->OnClick();
            link->Update();
          }
    RunFrames(4);
  }
  // The player's data as it is now, and as the next start of the game finds it.
  std::map<std::string, std::string> PlayersData() {
    std::map<std::string, std::string> found;
    for (const char* name : {"g.route", "s.bgmvol"})
      found[name] = engine->variables->Find(name) ? engine->variables->GetString(name) : "<none>";
    return found;
  }
  std::map<std::string, std::string> PlayersDataAtTheNextStart() {
    engine->saveData->SaveGlobalData(true);
    CSaveFileQueue::WaitForAll();
    engine.reset();
    EXPECT_FALSE(Start());
    RunFrames(1);
    return PlayersData();
  }
  static size_t Count(const Lines& log, const std::string& part) {
    size_t count = 0;
    for (const std::string& line : log) count += line.find(part) != std::string::npos;
    return count;
  }

  const std::map<std::string, std::string> kPlayers = {{"g.route", "player's"}, {"s.bgmvol", "800"}};
};

// A backlog page that writes the player's route and a current page that turns the music
// off: the game lists both and runs them again, and the player's data is the player's,
// now and at the next start. Each block is refused once, at the load.
TEST_F(RecordedKindsTest, APageFromElsewhereThatTheGameRebuildsWritesNoneOfThePlayersData) {
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    RecordBacklogPage(
        e, {Block("print", {{"data", "x"}}), Block("var", {{"name", "g.route"}, {"data", "forged"}})});
    e.saveData->pageBlocks[""] = {Block("print", {{"data", "y"}}),
                                  Block("var", {{"name", "s.bgmvol"}, {"data", "0"}})};
  });
  Lines log = Load("h.dat");
  Rebuild("page");
  EXPECT_EQ(PageTags(), Lines{"print,data,y"});
  Rebuild("backlog");
  EXPECT_EQ(PageTags(), Lines{"print,data,x"});
  for (const std::string& line : Log()) log.push_back(line);
  EXPECT_EQ(PlayersData(), kPlayers);
  EXPECT_EQ(PlayersDataAtTheNextStart(), kPlayers);
  for (const std::string& line : Log()) log.push_back(line);
  EXPECT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_EQ(Count(log, "h.dat(0): [var data=\"forged\" name=\"g.route\"] " + std::string(kNotRecordedThere)),
            1u);
  EXPECT_EQ(Count(log, "h.dat(0): [var data=\"0\" name=\"s.bgmvol\"] " + std::string(kNotRecordedThere)), 1u);
}

// A link from elsewhere that hands the player's route to a var handler keeps its jump:
// clicked where the load put it, or once the game rebuilt the page as its own, it goes
// to the game's label and writes nothing of the player's; so does such a link that the
// player's own save kept. The player's own link keeps its handler.
TEST_F(RecordedKindsTest, ALinkFromElsewhereKeepsItsJumpAndNotItsHandler) {
  const CScriptBlock link = Block("link", {{"file", "main.iet"},
                                           {"label", "choice"},
                                           {"handler", "var"},
                                           {"name", "g.route"},
                                           {"data", "forged"}});
  const Lines whole = {"link,data,forged,file,main.iet,handler,var,label,choice,name,g.route",
                       "print,data,go", "/link"};
  const Lines jumpOnly = {"link,file,main.iet,label,choice", "print,data,go", "/link"};
  const std::string dropped =
      "h.dat(0): [link data=\"forged\" file=\"main.iet\" handler=\"var\" label=\"choice\" "
      "name=\"g.route\"] " +
      std::string(kHandlerDropped);
  struct Case {
    const char* what;
    Origin origin;
    // The link came from elsewhere into the player's own save.
    bool marked;
    bool rebuilt;
  };
  const Case cases[] = {
      {"from elsewhere, as the load put it", Origin::kForeign, false, false},
      {"from elsewhere, rebuilt by the game", Origin::kForeign, false, true},
      {"the player's own save, the link from elsewhere, rebuilt by the game", Origin::kOwn, true, true},
      {"the player's own", Origin::kOwn, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScriptBlock saved = link;
    if (c.marked) saved.foreignLoad = 1;
    WriteAlteredSave(
        "h.dat",
        [&saved](CVelmora& e) {
          e.saveData->pageBlocks[""] = {saved, Block("print", {{"data", "go"}}), Block("/link")};
        },
        c.origin);
    const Lines log = Load("h.dat");
    if (c.origin == Origin::kOwn && !c.marked) {
      EXPECT_EQ(log, Lines{});
      EXPECT_EQ(PageTags(), whole);
      continue;
    }
    EXPECT_EQ(log, Lines{dropped});
    EXPECT_EQ(PageTags(), jumpOnly);
    if (c.rebuilt) Rebuild("page");
    ClickLinks();
    EXPECT_EQ(engine->variables->GetString("t.chosen"), "1");
    EXPECT_EQ(PlayersData(), kPlayers);
    EXPECT_EQ(Log(), Lines{});
    engine->variables->Erase("t.chosen");
  }
  EXPECT_EQ(PlayersDataAtTheNextStart(), kPlayers);
}

struct RecordCase {
  const char* what;
  // Puts the block of a kind the engine does not record there into a record.
  std::function<void(CVelmora&, const CScriptBlock& alien)> hold;
  // How many of the record's blocks the game holds after the load.
  std::function<size_t(CVelmora&)> held;
  // The alien block of the case.
  CScriptBlock alien;
};

const RecordCase kRecordCases[] = {
    {"a page's blocks",
     [](CVelmora& e, const CScriptBlock& a) {
       e.saveData->pageBlocks[""] = {Block("print", {{"data", "a"}}), a};
     },
     [](CVelmora& e) { return e.saveData->pageBlocks[""].size(); },
     Block("var", {{"name", "t.alien"}, {"data", "1"}})},
    {"a backlog page's blocks",
     [](CVelmora& e, const CScriptBlock& a) {
       RecordBacklogPage(e, {Block("print", {{"data", "a"}}), a});
     },
     [](CVelmora& e) {
       return e.backlog->GetPageBlocks().empty() ? 0 : e.backlog->GetPageBlocks().back().size();
     },
     Block("lyprop", {{"id", "pic"}, {"left", "1"}})},
    {"a page's start settings",
     [](CVelmora& e, const CScriptBlock& a) { e.saveData->pageStartSettings[""] = a; },
     [](CVelmora& e) { return e.saveData->pageStartSettings.size(); }, Block("font", {{"size", "4"}})},
    {"a page's pending settings",
     [](CVelmora& e, const CScriptBlock& a) { e.saveData->pendingSettings[""] = a; },
     [](CVelmora& e) { return e.saveData->pendingSettings.size(); }, Block("rt")},
    {"a layer's records",
     [](CVelmora& e, const CScriptBlock& a) {
       e.saveData->layerRecords["pic"] = {
           Block("lyc", {{"id", "pic"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}), a};
     },
     [](CVelmora& e) { return e.saveData->layerRecords["pic"].size(); },
     Block("print", {{"id", "pic"}, {"data", "a"}})},
    {"a layer's records, of another layer",
     [](CVelmora& e, const CScriptBlock& a) {
       e.saveData->layerRecords["pic"] = {
           Block("lyc", {{"id", "pic"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}), a};
     },
     [](CVelmora& e) { return e.saveData->layerRecords["pic"].size(); },
     Block("lyprop", {{"id", "other"}, {"left", "1"}})},
    {"the music",
     [](CVelmora& e, const CScriptBlock& a) {
       e.saveData->musicRecorded = true;
       e.saveData->musicBlock = a;
     },
     [](CVelmora& e) { return size_t{e.saveData->musicRecorded}; },
     Block("seplay", {{"file", "v.wav"}, {"loop", "1"}})},
    {"a sound effect", [](CVelmora& e, const CScriptBlock& a) { e.saveData->soundEffectBlocks["e"] = a; },
     [](CVelmora& e) { return e.saveData->soundEffectBlocks.size(); },
     Block("splay", {{"id", "e"}, {"file", "v.wav"}, {"loop", "1"}})},
    {"a sound effect's block without command",
     [](CVelmora& e, const CScriptBlock& a) { e.saveData->soundEffectBlocks["e"] = a; },
     [](CVelmora& e) { return e.saveData->soundEffectBlocks.size(); },
     Block("", {{"gain", "500"}, {"handler", "var"}, {"name", "t.alien"}})},
};

// A block of a kind that the engine does not record where it stands is dropped from a
// save from elsewhere, logged, and from the player's own save when it came from
// elsewhere; the player's own blocks stay.
TEST_F(RecordedKindsTest, EveryRecordDropsTheKindsTheEngineDoesNotRecordThere) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.what);
    for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
      for (const bool marked : {false, true}) {
        if (origin == Origin::kForeign && marked) continue;
        SCOPED_TRACE(origin == Origin::kOwn ? (marked ? "own, the block from elsewhere" : "own")
                                            : "from elsewhere");
        CScriptBlock alien = c.alien;
        // What the engine writes of a block that a load from elsewhere brought.
        if (marked) alien.foreignLoad = 1;
        EXPECT_EQ(Load("clean.dat"), Lines{});
        size_t saved = 0;
        WriteAlteredSave(
            "h.dat",
            [&](CVelmora& e) {
              c.hold(e, alien);
              saved = c.held(e);
            },
            origin);
        const Lines log = Load("h.dat");
        const bool dropped = origin == Origin::kForeign || marked;
        EXPECT_EQ(c.held(*engine), dropped ? saved - 1 : saved);
        EXPECT_EQ(log.size(), dropped ? 1u : 0u) << ::testing::PrintToString(log);
        EXPECT_EQ(Count(log, kNotRecordedThere), dropped ? 1u : 0u);
      }
    }
  }
}

// An ordinary page (text, a text tween shown, fonts, ruby, a line break, a link to the
// game's label, a link whose handler is the game's very block, a voice) and the same
// page in the backlog: the game lists them and runs them again as they were, from the
// player's own save and from an ordinary save from elsewhere.
TEST_F(RecordedKindsTest, AnOrdinaryPageIsRebuiltAsItWasFromEitherSave) {
  const std::vector<CScriptBlock> page = {
      Block("scein"),
      Block("print", {{"data", "\x82\xa0"}}),
      Block("font", {{"size", "6"}}),
      Block("print", {{"data", "\x82\xa2"}}),
      Block("/font"),
      Block("ruby", {{"text", "\x82\xa0"}}),
      Block("print", {{"data", "\x82\xa4"}}),
      Block("/ruby"),
      Block("rt"),
      Block("link", {{"label", "choice"}, {"call", "1"}}),
      Block("print", {{"data", "\x82\xa6"}}),
      Block("/link"),
      Block("link", {{"label", "choice"}, {"handler", "var"}, {"name", "t.linked"}, {"data", "1"}}),
      Block("print", {{"data", "\x82\xa8"}}),
      Block("/link"),
      Block("voice", {{"file", "v.wav"}}),
      Block("/voice"),
      Block("fontinit"),
  };
  const auto play = [this, &page] {
    for (const CScriptBlock& block : page) Tag(block.command, block.params);
  };
  Tag("rp", {{"backlog", "0"}});
  play();
  Tag("rp", {{"backlog", "1"}});
  play();
  const Lines listed = PageTags();
  ASSERT_EQ(listed.size(), page.size());
  ASSERT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  const Lines listedBacklog = BacklogTags(0);
  EXPECT_EQ(listedBacklog, listed);
  EXPECT_EQ(Log(), Lines{});
  for (const Origin origin : {Origin::kForeign, Origin::kOwn}) {
    SCOPED_TRACE(origin == Origin::kOwn ? "own" : "from elsewhere");
    WriteAlteredSave(
        "h.dat", [](CVelmora&) {}, origin);
    EXPECT_EQ(Load("h.dat"), Lines{});
    EXPECT_EQ(PageTags(), listed);
    EXPECT_EQ(BacklogTags(0), listedBacklog);
    Rebuild("page");
    EXPECT_EQ(PageTags(), listed);
    Rebuild("backlog");
    EXPECT_EQ(PageTags(), listedBacklog);
    EXPECT_EQ(Log(), Lines{});
  }
}

}  // namespace
}  // namespace recorded_kinds
}  // namespace velmora
