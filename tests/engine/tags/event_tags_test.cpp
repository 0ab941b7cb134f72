// The event handler tags on a real engine object: layer events on nodes of the layer
// tree, keys, the play-mode blocks and the deferral of events during waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/layer/clayer.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class EventTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    // The events.iet labels append a letter to order or add one to count, so the tests can see
    // which handlers ran and in what order.
    game.Write("main.iet", "*start\n[var name=main data=1]\n");
    game.Write("events.iet",
               "*a\n[var name=order data=$order+'a']\n[return]\n"
               "*b\n[var name=order data=$order+'b']\n[return]\n"
               "*count\n[var name=count data=$count+1]\n[return]\n");
    ASSERT_FALSE(Start());
    // debugLevel 1 makes errors reach the log that the tests expect to be empty.
    engine->debugLevel = 1;
    engine->variables->SetString("order", "");
    Log();
  }
  // Blocks are built with a fixed line number. engineIssued true sends a block the way the engine
  // does when replaying one, and such blocks are not recorded.
  void Tag(const std::string& command, const CScriptBlock::Params& params, bool engineIssued = false) {
    CScriptBlock block(command, 4);
    block.params = params;
    engine->ProcessTag(block, engineIssued);
  }
  // An image layer at `path` below the root, shown at once.
  std::shared_ptr<CLayer> AddLayer(const std::string& path) {
    auto layer = std::make_shared<CLayer>(nullptr);
    engine->stage->root->Insert(
        path, std::make_shared<CVelmoraLayer>(engine->stage->surfaceManager, std::shared_ptr<ILayer>(layer)));
    engine->stage->root->Flip();
    return layer;
  }
  std::string Order() { return engine->variables->GetString("order"); }
  // What the stage's input pass does when the event happens on the layer.
  static void Fire(const CLayer& layer, ILayer::EVENT_TYPE type) {
    // A layer with no handler for the type is skipped, as a handler that converts to false.
    if (ILayer::Handler handler = layer.GetEventHandler(type)) handler();
  }
};

TEST_F(EventTagsTest, AClickHandlerWithALabelKeepsTheRegisteringScript) {
  // setonclick without a file takes the current script's file, so the script is switched to
  // events.iet first.
  ASSERT_FALSE(engine->Jump("events.iet", ""));
  auto button = AddLayer("button");
  Tag("setonclick", {{"id", "button"}, {"label", "a"}, {"call", "1"}});
  ASSERT_TRUE(static_cast<bool>(button->GetEventHandler(ILayer::EVENT_CLICK)));
  const std::vector<CScriptBlock>& records = engine->saveData->layerRecords["button"];
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].params.at("file"), "events.iet");

  ASSERT_FALSE(engine->Jump("main.iet", ""));
  engine->SetState(CVelmora::STOP);
  // The click calls the handler, which moves the caret into events.iet straight away. The label
  // runs on the next frame, then returns to main.iet.
  Fire(*button, ILayer::EVENT_CLICK);
  EXPECT_EQ(engine->caret.file, "events.iet");
  RunFrames(1);
  EXPECT_EQ(Order(), "a");
  EXPECT_EQ(engine->caret.file, "main.iet");  // returned into the stop
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventTagsTest, OnlyTheFirstClickWithoutPenetrationRunsInAFrame) {
  auto top = AddLayer("top");
  auto under = AddLayer("under");
  Tag("setonclick", {{"id", "top"}, {"file", "events.iet"}, {"label", "a"}, {"call", "1"}});
  Tag("setonclick", {{"id", "under"}, {"file", "events.iet"}, {"label", "b"}, {"call", "1"}});
  engine->SetState(CVelmora::STOP);
  Fire(*top, ILayer::EVENT_CLICK);
  Fire(*under, ILayer::EVENT_CLICK);
  // Without penetration, only the first click handler in a frame runs, so only top's "a" is added.
  RunFrames(2);
  EXPECT_EQ(Order(), "a");

  // With penetration on both, both run (the later call runs first).
  Tag("setonclick",
      {{"id", "top"}, {"file", "events.iet"}, {"label", "a"}, {"call", "1"}, {"penetration", "1"}});
  Tag("setonclick",
      {{"id", "under"}, {"file", "events.iet"}, {"label", "b"}, {"call", "1"}, {"penetration", ""}});
  engine->variables->SetString("order", "");
  Fire(*top, ILayer::EVENT_CLICK);
  Fire(*under, ILayer::EVENT_CLICK);
  RunFrames(3);
  EXPECT_EQ(Order(), "ba");
}

TEST_F(EventTagsTest, RolloutIsNeverLimitedToOncePerFrame) {
  auto layer = AddLayer("x");
  Tag("setonrollout",
      {{"id", "x"}, {"file", "events.iet"}, {"label", "count"}, {"call", "1"}, {"penetration", "0"}});
  engine->SetState(CVelmora::STOP);
  Fire(*layer, ILayer::EVENT_ROLLOUT);
  Fire(*layer, ILayer::EVENT_ROLLOUT);
  RunFrames(3);
  // Rollout handlers run on every event even with penetration 0, so both fires add one.
  EXPECT_EQ(engine->variables->GetInt("count"), 2);
}

TEST_F(EventTagsTest, AMissingLayerRegistersAndRecordsNothing) {
  Tag("setonclick", {{"id", "nowhere"}, {"label", "a"}});
  Tag("delonclick", {{"id", "nowhere"}});
  // No message is logged and no record is made when the id names no layer.
  EXPECT_TRUE(engine->saveData->layerRecords.empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventTagsTest, ReplayedBlocksRegisterWithoutBeingRecordedAgain) {
  // The "menu" node is inserted first so "menu.item" has a parent to go under.
  engine->stage->root->Insert("menu", std::make_shared<CVelmoraLayer>(engine->stage->surfaceManager));
  engine->stage->root->Flip();
  auto layer = AddLayer("menu.item");
  // A replayed setondrag registers the handler without recording it, so the save data stays empty.
  Tag("setondrag", {{"id", "menu.item"}, {"label", "a"}}, true);
  EXPECT_TRUE(static_cast<bool>(layer->GetEventHandler(ILayer::EVENT_DRAG)));
  EXPECT_TRUE(engine->saveData->layerRecords.empty());

  Tag("delondrag", {{"id", "menu.item"}});
  EXPECT_FALSE(static_cast<bool>(layer->GetEventHandler(ILayer::EVENT_DRAG)));
  const std::vector<CScriptBlock>& records = engine->saveData->layerRecords["menu.item"];
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].command, "delondrag");
  EXPECT_EQ(records[0].params.count("file"), 0u);  // only seton fills it in
}

TEST_F(EventTagsTest, EventsDuringATransitionRunLastFirstWhenItEnds) {
  auto layer = AddLayer("x");
  Tag("setonclick",
      {{"id", "x"}, {"file", "events.iet"}, {"label", "a"}, {"call", "1"}, {"penetration", "1"}});
  Tag("setonrollout", {{"id", "x"}, {"file", "events.iet"}, {"label", "b"}, {"call", "1"}});
  engine->SetState(CVelmora::STOP);
  engine->SetState(CVelmora::TRANSITION);
  Fire(*layer, ILayer::EVENT_CLICK);
  Fire(*layer, ILayer::EVENT_ROLLOUT);
  RunFrames(2);
  EXPECT_EQ(Order(), "");
  // While the engine is in transition, fired events are held as deferred blocks instead of
  // running.
  EXPECT_EQ(engine->deferredEventBlocks.size(), 2u);

  engine->EndTransition();
  // The rollout arrived last and is called first, so the click's call ends up on top
  // and runs first.
  RunFrames(3);
  EXPECT_EQ(Order(), "ab");
  // After the deferred calls return, the engine goes back to the stopped state it had before the
  // transition.
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

TEST_F(EventTagsTest, PushHandlersAreKeptPerKey) {
  Tag("setonpush", {{"key", "13"}, {"label", "a"}});
  Tag("setonpush", {{"key", "13"}, {"label", "b"}});
  ASSERT_EQ(engine->pushHandlers.size(), 1u);
  // A second setonpush for key 13 replaces the first, so there is one handler with label "b" and
  // the file of the current script.
  EXPECT_EQ(engine->pushHandlers.at(13).params.at("label"), "b");
  EXPECT_EQ(engine->pushHandlers.at(13).params.at("file"), "main.iet");
  Tag("delonpush", {{"key", "13"}});
  EXPECT_TRUE(engine->pushHandlers.empty());
  // Removing a key that has no handler is accepted.
  Tag("delonpush", {{"key", "13"}});
}

TEST_F(EventTagsTest, ModeBlocksRunOnRealChangesAndNotAfterDelon) {
  Tag("setonautomodein", {{"file", "events.iet"}, {"label", "count"}, {"call", "1"}});
  Tag("setonautomodeout", {{"file", "events.iet"}, {"label", "b"}, {"call", "1"}});
  // Auto mode is allowed first so SetAutoMode can switch it on.
  engine->SetAutoModeAllowed(true);
  engine->SetAutoMode(true, false);
  RunFrames(1);
  // Setting the mode it already has does not run the in block again, so count stays 1.
  engine->SetAutoMode(true, false);  // no change: no block
  RunFrames(1);
  engine->SetAutoMode(false, false);
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetInt("count"), 1);
  EXPECT_EQ(Order(), "b");

  Tag("delonautomodein", {});
  // delon empties the slot's command, so the next change to auto mode runs nothing.
  EXPECT_TRUE(engine->eventBlocks[CVelmora::EVENT_AUTOMODE_IN].command.empty());
  engine->SetAutoMode(true, false);
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetInt("count"), 1);
}

TEST_F(EventTagsTest, EveryEngineEventHasItsSlot) {
  // The names follow the slot order. There must be at least EVENT_BLOCK_COUNT of them, because the
  // loop indexes the array by slot.
  const char* events[] = {"automodein",    "automodeout",    "commandskipin", "commandskipout",
                          "controlskipin", "controlskipout", "hidein",        "hideout",
                          "backlogin",     "backlogout",     "dirchg"};
  for (int i = 0; i < CVelmora::EVENT_BLOCK_COUNT; ++i) {
    Tag(std::string("seton") + events[i], {{"label", events[i]}});
    EXPECT_EQ(engine->eventBlocks[i].command, std::string("seton") + events[i]);
    EXPECT_EQ(engine->eventBlocks[i].params.at("file"), "main.iet");
    Tag(std::string("delon") + events[i], {});
    EXPECT_TRUE(engine->eventBlocks[i].command.empty());
  }
}

TEST_F(EventTagsTest, SoundFinishWithoutSoundRegistersNothing) {
  // No sound-finish tag records anything or logs a message, whether or not an id is given.
  Tag("setonsoundfinish", {{"label", "a"}});
  Tag("setonsoundfinish", {{"id", "voice"}, {"label", "a"}});
  Tag("delonsoundfinish", {{"id", "voice"}});
  Tag("delonsoundfinish", {});
  EXPECT_TRUE(engine->saveData->layerRecords.empty());
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace velmora
