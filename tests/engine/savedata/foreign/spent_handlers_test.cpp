// Once the budget of a load from elsewhere is spent, nothing more of that load runs,
// wherever its blocks wait: a handler that only calls one of the game's labels (a layer's
// event, a tween's end, a sound's end, a link, a key, an engine event, an event deferred
// to the end of a wait, an HTTP reply) calls it no more, and the player's later saves
// bring none of them back. Within the budget each of them calls the label as the game's
// own would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/layer/cvelmoralayer.h"
#include "classes/sound/csoundmanager.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/ctweenqueue.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/tags/boundeventblock.h"
#include "platform/audio/audio_system.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/foreign_work.h"
#include "tests/support/net_peer.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

// A block that calls the game's label "spentcall" and does nothing else.
CScriptBlock SpentcallCaller(const std::string& command, CScriptBlock::Params params) {
  params["label"] = "spentcall";
  params["call"] = "1";
  return CScriptBlock(command, 0, std::move(params));
}

CScriptBlock SmallRedLayer(const std::string& id) {
  return CScriptBlock("lyc", 0, {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
}

class SpentHandlersTest;

struct HeldHandler {
  const char* what;
  // What the save from elsewhere holds.
  std::function<void(CVelmora&)> save;
  // What the game and the player do after the load, while the budget is whole.
  std::function<void(SpentHandlersTest&)> prepare;
  // What sets the handler off.
  std::function<void(SpentHandlersTest&)> setOff;
  // The handler is kept in the saves (a record, a page, a key or an event).
  bool kept;
};

class SpentHandlersTest : public test::TextEngineTest {
 protected:
  SpentHandlersTest() { platform::ForceAudioClock(true); }
  ~SpentHandlersTest() override {
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    TextEngineTest::SetUp();
    KeepSavesInTheGameFolder();
    // A tenth of a second of sound.
    game.Write("ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0))));
    game.Write("main.iet",
               test::kPageSetup +
                   "*wait\n[stop]\n[jump label=wait]\n*spentcall\n[var name=called data=1]\n[return]\n");
  }
  void StartAfresh() {
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }

  // The number of the last load from elsewhere: loads count from 1, and a number never
  // given finds a budget of no save.
  uint32_t LastForeignLoad() {
    uint32_t load = 0;
    while (!engine->foreignLoads.Find(load + 1).SaveName().empty()) ++load;
    return load;
  }

  // Loads the case's save from elsewhere, prepares, spends the load's budget when
  // `spend` (dropping what it left when `dropHeld`), sets the handler off and tells
  // whether the label was called.
  bool Called(const HeldHandler& c, bool spend, bool dropHeld) {
    StartAfresh();
    WriteAlteredSave("h.dat", c.save);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "h.dat"}});
    EXPECT_EQ(Log(), std::vector<std::string>{});
    load_ = LastForeignLoad();
    c.prepare(*this);
    EXPECT_EQ(engine->variables->Find("called"), nullptr);
    if (spend) test::SpendForeignBudget(*engine, load_, dropHeld);
    return SetOffAndSee(c);
  }
  bool SetOffAndSee(const HeldHandler& c) {
    c.setOff(*this);
    RunFrames(12);
    const bool called = engine->variables->Find("called") != nullptr;
    engine->variables->Erase("called");
    return called;
  }

 public:
  CVelmora& Engine() { return *engine; }
  void Frames(int frames) { RunFrames(frames); }
  // Every handler that a layer event holds runs, as the layer would run it.
  void FireLayerEvents() {
    CVelmoraLayer::NodeMap layers;
    engine->stage->root->CollectLayers("", layers);
    for (const auto& [path, layer] : layers)
      for (int32_t type = ILayer::EVENT_CLICK; type <= ILayer::EVENT_DRAGOUT; ++type)
        if (ILayer::Handler handler = layer->GetEventHandler(type)) handler();
  }
  void ClickLinks() {
    for (const auto& [name, shown] : engine->stage->messageLayers)
      if (auto* links = dynamic_cast<CLinkableTextLayer*>(shown.layer.get()))
        for (const CLinkableTextLayer::LinkPtr& link :
             std::vector<CLinkableTextLayer::LinkPtr>(links->GetLinks()))
          if (!link->GetChars().empty()) {
            link->GetChars().front()->OnClick();
            link->Update();
          }
  }
  // The game's own request runs a block of the load, as a block of its own would.
  void RequestAsTheLoad() {
    peer_ = std::make_unique<test::ScriptedPeer>(
        std::vector<test::ScriptedPeer::Connection>{{test::ReadRequest(), test::Drain()}});
    CScriptBlock request = SpentcallCaller("httpget", {{"url", peer_->Url("/")}, {"varname_code", "code"}});
    request.foreignLoad = load_;
    engine->ProcessTag(request, false);
    ASSERT_TRUE(engine->http->IsRunning());
  }
  void AnswerRequest() {
    engine->http->Finish(200, "reply");
    engine->http = std::make_unique<CVelmoraHttp>(engine.get());
    peer_.reset();
  }

  // The end handlers that tweens and sounds hold for blocks of the load `load`, counted
  // where the engine's drop looks for them.
  int EndHandlersOf(uint32_t load) {
    int held = 0;
    const auto count = [&held, load](const std::function<void()>& handler) {
      const CScriptBlock* block = BoundEventBlock::BlockOf(handler);
      if (block && block->foreignLoad == load) ++held;
      return false;
    };
    DropTweenFinishHandlersIf(count);
    if (engine->tweenSet) engine->tweenSet->DropFinishHandlersIf(count);
    for (CSoundManager* sounds : {engine->bgm.get(), engine->se.get()})
      if (sounds) sounds->DropFinishHandlersIf(count);
    return held;
  }

  std::unique_ptr<test::ScriptedPeer> peer_;
  uint32_t load_ = 0;
};

const HeldHandler kHeldHandlers[] = {
    {"a click on a layer of the records",
     [](CVelmora& e) {
       e.saveData->layerRecords["b"] = {SmallRedLayer("b"), SpentcallCaller("setonclick", {{"id", "b"}})};
     },
     [](SpentHandlersTest&) {}, [](SpentHandlersTest& t) { t.FireLayerEvents(); }, true},
    {"a layer event bound by lyevent",
     [](CVelmora& e) {
       e.saveData->layerRecords["c"] = {
           SmallRedLayer("c"),
           SpentcallCaller("lyevent", {{"id", "c"}, {"type", "click"}, {"mode", "init"}})};
     },
     [](SpentHandlersTest&) {}, [](SpentHandlersTest& t) { t.FireLayerEvents(); }, true},
    {"the end of a tween of the records",
     [](CVelmora& e) {
       e.saveData->layerRecords["a"] = {
           SmallRedLayer("a"),
           SpentcallCaller("lytween",
                           {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}})};
     },
     [](SpentHandlersTest&) {}, [](SpentHandlersTest&) {}, true},
    {"the end of a sound",
     [](CVelmora& e) {
       e.caret.queue.push_back(CScriptBlock("seplay", 0, {{"id", "ping"}, {"file", "ping.wav"}}));
       e.caret.queue.push_back(SpentcallCaller("setonsoundfinish", {{"id", "ping"}, {"file", "main.iet"}}));
       e.SetState(CVelmora::RUNNING);
     },
     // The queue runs: the sound plays with its handler.
     [](SpentHandlersTest& t) { t.Frames(1); }, [](SpentHandlersTest&) {}, false},
    {"a link of the page",
     [](CVelmora& e) {
       e.saveData->pageBlocks[e.currentMessageLayerName] = {SpentcallCaller("link", {{"file", "main.iet"}}),
                                                            CScriptBlock("print", "data", test::kA, 0),
                                                            CScriptBlock("/link", 0)};
     },
     [](SpentHandlersTest&) {}, [](SpentHandlersTest& t) { t.ClickLinks(); }, true},
    {"a key's handler",
     [](CVelmora& e) {
       e.pushHandlers[13] = SpentcallCaller("setonpush", {{"key", "13"}, {"file", "main.iet"}});
     },
     [](SpentHandlersTest&) {},
     // As the wait does when the key is pressed.
     [](SpentHandlersTest& t) {
       for (const auto& [key, handler] : std::map<int32_t, CScriptBlock>(t.Engine().pushHandlers))
         t.Engine().JumpTo(handler);
     },
     true},
    {"an engine event",
     [](CVelmora& e) {
       e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] =
           SpentcallCaller("setonautomodein", {{"file", "main.iet"}});
     },
     [](SpentHandlersTest&) {},
     [](SpentHandlersTest& t) {
       t.Engine().SetAutoMode(true, true);
       t.Engine().SetAutoMode(false, true);
     },
     true},
    {"an event deferred to the end of a wait",
     [](CVelmora& e) {
       e.saveData->layerRecords["d"] = {SmallRedLayer("d"),
                                        SpentcallCaller("setonclick", {{"id", "d"}, {"penetration", "1"}})};
     },
     // The click comes while the window is hidden.
     [](SpentHandlersTest& t) {
       t.Engine().SetState(CVelmora::HIDDEN);
       t.FireLayerEvents();
       ASSERT_EQ(t.Engine().deferredEventBlocks.size(), 1u);
     },
     [](SpentHandlersTest& t) { t.Engine().EndWait(); }, false},
    {"the reply to a request", [](CVelmora&) {}, [](SpentHandlersTest& t) { t.RequestAsTheLoad(); },
     [](SpentHandlersTest& t) { t.AnswerRequest(); }, false},
};

TEST_F(SpentHandlersTest, AHandlerOfASpentLoadCallsNoLabelWhereverItWaits) {
  for (const HeldHandler& c : kHeldHandlers) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Called(c, false, false)) << "within the budget";
    EXPECT_FALSE(Called(c, true, true)) << "past the budget, what it left dropped";
    EXPECT_FALSE(Called(c, true, false)) << "past the budget, what it left where it waits";
  }
}

// The drop lets go of what a spent load left waiting on a tween's end or a sound's end,
// rather than leaving it for the refusal when it comes: none of those handlers is held
// afterwards, while the game's own stay.
TEST_F(SpentHandlersTest, TheDropLetsGoOfTheEndHandlersOfTweensAndSounds) {
  for (const HeldHandler* c : {&kHeldHandlers[2], &kHeldHandlers[3]}) {
    SCOPED_TRACE(c->what);
    StartAfresh();
    WriteAlteredSave("h.dat", c->save);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "h.dat"}});
    load_ = LastForeignLoad();
    c->prepare(*this);
    ASSERT_EQ(EndHandlersOf(load_), 1);
    Tag("seplay", {{"id", "own"}, {"file", "ping.wav"}});
    Tag("setonsoundfinish", {{"id", "own"}, {"file", "main.iet"}, {"label", "spentcall"}, {"call", "1"}});
    const int own = EndHandlersOf(0);
    ASSERT_GE(own, 1);
    test::SpendForeignBudget(*engine, load_);
    EXPECT_EQ(EndHandlersOf(load_), 0);
    EXPECT_EQ(EndHandlersOf(0), own);
  }
}

// The player saves after the budget was spent and loads that save: the handlers the
// load from elsewhere left are not in it, though the save's blocks from elsewhere get a
// budget of their own again.
TEST_F(SpentHandlersTest, TheSavesMadeAfterTheBudgetWasSpentBringNoneOfItsHandlersBack) {
  for (const HeldHandler& c : kHeldHandlers) {
    if (!c.kept) continue;
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(Called(c, true, true));
    Tag("save", {{"file", "own.dat"}});
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "own.dat"}});
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_FALSE(SetOffAndSee(c));
  }
}

// The drop takes the handlers from the layers and the page, and leaves the rest: the
// tween still moves its layer to its end, the link's text stays on the page, and the
// game's own handlers beside the load's still run.
TEST_F(SpentHandlersTest, TheGamesOwnHandlersAndWhatTheLoadShowedStay) {
  StartAfresh();
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    kHeldHandlers[0].save(e);
    kHeldHandlers[2].save(e);
    kHeldHandlers[4].save(e);
  });
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "h.dat"}});
  load_ = LastForeignLoad();
  Tag("lyc", {{"id", "own"}, {"width", "2"}, {"height", "2"}, {"color", "00FF00"}});
  Tag("setonclick", {{"id", "own"}, {"label", "spentcall"}, {"call", "1"}, {"penetration", "1"}});
  test::SpendForeignBudget(*engine, load_);
  // The layer and the page no longer hold the load's handlers.
  EXPECT_FALSE(engine->stage->root->Find("b")->GetEventHandler(ILayer::EVENT_CLICK));
  const auto& links = dynamic_cast<CLinkableTextLayer&>(*engine->stage->currentMessageLayer);
  EXPECT_TRUE(links.GetLinks().empty());
  const std::vector<CScriptBlock> tweenRecords = engine->saveData->layerRecords.at("a");
  ASSERT_EQ(tweenRecords.size(), 2u);
  EXPECT_EQ(
      tweenRecords[1].params,
      (CScriptBlock::Params{{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}}));
  EXPECT_EQ(engine->saveData->layerRecords.at("b").size(), 1u);
  const std::vector<CScriptBlock>& page = engine->saveData->pageBlocks.at(engine->currentMessageLayerName);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].command, "print");
  EXPECT_TRUE(SetOffAndSee({"", nullptr, nullptr, [](SpentHandlersTest& t) { t.FireLayerEvents(); }, true}));
  EXPECT_EQ(engine->stage->root->Find("a")->GetX(), 4);
  EXPECT_GT(engine->stage->currentMessageLayer->GetTextWidth(), 0);
}

// A tween of a spent load that would delete its layer at its end leaves it, and so does
// the tween that the player's later save brings back.
TEST_F(SpentHandlersTest, ADeletingTweenOfASpentLoadLeavesItsLayer) {
  StartAfresh();
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.saveData->layerRecords["e"] = {
        SmallRedLayer("e"),
        CScriptBlock(
            "lytween", 0,
            {{"id", "e"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "32"}, {"delete", "1"}})};
  });
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "h.dat"}});
  test::SpendForeignBudget(*engine, LastForeignLoad());
  RunFrames(4);
  EXPECT_NE(engine->stage->root->Find("e"), nullptr);
  Tag("save", {{"file", "own.dat"}});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  RunFrames(4);
  EXPECT_NE(engine->stage->root->Find("e"), nullptr);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

// A voice of a backlog page plays again from its link as a replayed block: one that a
// save from elsewhere brought plays within its load's budget and no more once the
// budget is spent; the player's own plays either way.
TEST_F(SpentHandlersTest, AVoiceOfTheBacklogFromASpentLoadPlaysNoMore) {
  struct Case {
    CSaveData::Origin origin;
    bool spend;
    bool plays;
  };
  for (const Case& c :
       {Case{CSaveData::Origin::kForeign, false, true}, Case{CSaveData::Origin::kForeign, true, false},
        Case{CSaveData::Origin::kOwn, true, true}}) {
    SCOPED_TRACE(std::string(c.origin == CSaveData::Origin::kOwn ? "own" : "from elsewhere") +
                 (c.spend ? ", spent" : ""));
    StartAfresh();
    WriteAlteredSave(
        "h.dat",
        [](CVelmora& e) {
          e.ProcessTag(CScriptBlock("voice", 0, {{"id", "v"}, {"file", "ping.wav"}}), false);
          e.ProcessTag(CScriptBlock("print", "data", test::kA, 0), false);
          e.ProcessTag(CScriptBlock("/voice", 0), false);
          e.ProcessTag(CScriptBlock("rp", 0), false);
        },
        c.origin);
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "h.dat"}});
    EXPECT_EQ(Log(), std::vector<std::string>{});
    ASSERT_EQ(engine->seHandles.count("v"), 0u);
    if (c.spend) test::SpendForeignBudget(*engine, LastForeignLoad());
    for (const std::vector<CScriptBlock>& page : engine->backlog->GetPageBlocks())
      for (const CScriptBlock& block : page)
        if (block.command == "voice") engine->backlog->PlayVoice(block, {});
    const auto played = engine->seHandles.find("v");
    EXPECT_EQ(played != engine->seHandles.end() && engine->se->GetState(played->second) != 0, c.plays);
  }
}

}  // namespace
}  // namespace velmora
