// The play-mode tags on a real engine object: what each sets, and exec's requests.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

// Starts the engine on a one-line script and feeds it single tags by hand, so each test reads the
// members a tag sets without running a script.
class ModeTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[var name=ran data=1]\n");
    // Start reports failure as true, so a false result means the engine is up before any tag is
    // fed.
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    // Drains what start-up logged, so each later Log() holds only what the tested tags wrote.
    Log();
  }
  void Tag(const std::string& command, const CScriptBlock::Params& params = {}) {
    CScriptBlock block(command, 3);
    block.params = params;
    engine->ProcessTag(block, false);
  }
};

TEST_F(ModeTagsTest, AutoModeWithoutParametersAllowsItAndHidesTheIcon) {
  // The icon starts enabled so the test shows that a bare automode turns it off while its path
  // stays.
  engine->autoModeIcons[""] = {true, "icons.auto"};
  engine->autoModeStopByClick = false;
  engine->autoModeSyncSounds = {"voice"};
  Tag("automode");
  EXPECT_TRUE(engine->autoModeAllowed);
  EXPECT_FALSE(engine->autoModeIcons[""].enabled);
  EXPECT_EQ(engine->autoModeIcons[""].path, "icons.auto");
  // The members read only when present stay.
  EXPECT_FALSE(engine->autoModeStopByClick);
  EXPECT_EQ(engine->autoModeSyncSounds, Lines{"voice"});
}

TEST_F(ModeTagsTest, AutoModeSetsItsMembersForTheCurrentMessageLayer) {
  engine->currentMessageLayerName = "msg";
  // An empty stopbystop still turns that member on, and syncse keeps the empty piece between two
  // commas: "v1,,v2" gives three names, the middle one empty.
  Tag("automode", {{"layer", "ui.auto"}, {"stopbyclick", "0"}, {"stopbystop", ""}, {"syncse", "v1,,v2"}});
  EXPECT_TRUE(engine->autoModeIcons["msg"].enabled);
  EXPECT_EQ(engine->autoModeIcons["msg"].path, "ui.auto");
  // The icon goes under the current message layer's name "msg", so the empty key is either absent
  // or not enabled.
  EXPECT_FALSE(engine->autoModeIcons.count("") && engine->autoModeIcons[""].enabled);
  EXPECT_FALSE(engine->autoModeStopByClick);
  EXPECT_TRUE(engine->autoModeStopByStop);
  EXPECT_EQ(engine->autoModeSyncSounds, (Lines{"v1", "", "v2"}));
}

TEST_F(ModeTagsTest, AutoModeAllowZeroSwitchesARunningAutoModeOff) {
  // Auto mode is allowed first so that SetAutoMode has something to switch off.
  Tag("automode");
  engine->SetAutoMode(true, false);
  ASSERT_TRUE(engine->autoMode);
  Tag("automode", {{"allow", "0"}});
  EXPECT_FALSE(engine->autoMode);
  EXPECT_FALSE(engine->autoModeAllowed);
  // The status variable follows the switch and reads 0 once auto mode stops.
  EXPECT_EQ(engine->variables->GetInt("s.status.automode"), 0);
}

TEST_F(ModeTagsTest, SkipAllowZeroEndsACommandSkipAndUnreadIsReadWhenPresent) {
  engine->SetCommandSkip(true, false);
  Tag("skip", {{"unread", "1"}});
  EXPECT_TRUE(engine->commandSkip);
  EXPECT_TRUE(engine->skipUnread);
  // allow=0 ends the running command skip, while unread, absent here, keeps its earlier value.
  Tag("skip", {{"allow", "0"}});
  EXPECT_FALSE(engine->commandSkip);
  EXPECT_FALSE(engine->skipAllowed);
  EXPECT_TRUE(engine->skipUnread);
  // With allow absent the tag allows skipping again, and unread is read because it is present.
  Tag("skip", {{"unread", "0"}});
  EXPECT_TRUE(engine->skipAllowed);
  EXPECT_FALSE(engine->skipUnread);
}

TEST_F(ModeTagsTest, AlreadyReadAndHideFollowTheSwitchRule) {
  Tag("alreadyread", {{"mode", "0"}});
  EXPECT_FALSE(engine->trackAlreadyRead);
  // With mode absent, tracking of read text turns back on.
  Tag("alreadyread");
  EXPECT_TRUE(engine->trackAlreadyRead);

  Tag("hide", {{"window", "msg,name.box"}});
  EXPECT_TRUE(engine->hideEnabled);
  EXPECT_EQ(engine->hideLayers, (Names{"msg", "name.box"}));
  Tag("hide", {{"allow", "0"}});
  EXPECT_FALSE(engine->hideEnabled);
  // allow=0 disables hiding but keeps the layer list that the earlier tag set.
  EXPECT_EQ(engine->hideLayers, (Names{"msg", "name.box"}));
}

TEST_F(ModeTagsTest, BacklogWithANewMessageLayerKeepsTheCurrentOne) {
  engine->stage->AddMessageLayer("main", 1);
  engine->currentMessageLayerName = "main";
  const auto current = engine->stage->currentMessageLayer;
  // messagelayer makes a "history" layer outside the tree and leaves the current message layer as
  // it was; the icon is filed under the current layer "main".
  Tag("backlog", {{"messagelayer", "history"}, {"layer", "ui.log"}, {"hide", "a,b"}, {"includefont", "0"}});
  EXPECT_TRUE(engine->backlogEnabled);
  EXPECT_EQ(engine->backlogMessageLayer, "history");
  ASSERT_EQ(engine->stage->messageLayers.count("history"), 1u);
  EXPECT_FALSE(engine->stage->messageLayers.at("history").inTree);
  EXPECT_EQ(engine->stage->currentMessageLayer, current);
  EXPECT_TRUE(engine->backlogIcons["main"].enabled);
  EXPECT_EQ(engine->backlogIcons["main"].path, "ui.log");
  EXPECT_EQ(engine->backlogHideLayers, (Names{"a", "b"}));
  EXPECT_FALSE(engine->backlogIncludeFont);

  Tag("backlog", {{"allow", "0"}});
  EXPECT_FALSE(engine->backlogEnabled);
  EXPECT_FALSE(engine->backlogIcons["main"].enabled);
  EXPECT_EQ(engine->backlogHideLayers, (Names{"a", "b"}));
  EXPECT_FALSE(engine->backlogIncludeFont);
}

TEST_F(ModeTagsTest, BacklogClearsOnlyWhenClearIsNotZero) {
  engine->backlog->Record(*engine->stage->currentMessageLayer, {}, {CScriptBlock("print")}, true, "");
  Tag("backlog", {{"clear", "0"}});
  EXPECT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  // With clear absent the recorded page stays, just as it does with clear=0.
  Tag("backlog");
  EXPECT_EQ(engine->backlog->GetPageBlocks().size(), 1u);
  Tag("backlog", {{"clear", "1"}});
  EXPECT_TRUE(engine->backlog->GetPageBlocks().empty());
}

TEST_F(ModeTagsTest, ExecRequestsWaitForTheNextFrame) {
  const struct {
    const char* command;
    // A member pointer per command lets one loop check each request's own flag.
    bool CVelmora::*flag;
  } cases[] = {{"rclick", &CVelmora::rclickRequested},
               {"hide", &CVelmora::hideRequested},
               {"backlog", &CVelmora::backlogRequested}};
  for (const auto& c : cases) {
    // Reset on each pass, because every exec leaves the engine in WAIT.
    engine->SetState(CVelmora::RUNNING);
    Tag("exec", {{"command", c.command}});
    EXPECT_TRUE((*engine).*c.flag) << c.command;
    EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT) << c.command;
    // The wait ends at the present clock time, so the script resumes on the next frame.
    EXPECT_EQ(static_cast<uint32_t>(engine->caret.waitUntil), clock.Milliseconds()) << c.command;
  }
}

TEST_F(ModeTagsTest, ExecSkipTogglesAndExecAutoModeForces) {
  // Even with skipping disallowed, exec skip toggles command skip on and then off.
  Tag("skip", {{"allow", "0"}});
  Tag("exec", {{"command", "skip"}});
  EXPECT_TRUE(engine->commandSkip);
  Tag("exec", {{"command", "skip"}});
  EXPECT_FALSE(engine->commandSkip);

  ASSERT_FALSE(engine->autoModeAllowed);
  // exec automode turns auto mode on even though the tag left it disallowed.
  Tag("exec", {{"command", "automode"}});
  EXPECT_TRUE(engine->autoMode);

  Tag("exec", {{"command", "nothing"}});
  // An unknown command and a missing one change nothing and log nothing.
  Tag("exec");
  EXPECT_EQ(engine->GetStatus(), CVelmora::RUNNING);
  EXPECT_TRUE(Log().empty());
}

TEST_F(ModeTagsTest, ExecInAScriptGoesOnAtTheNextFrame) {
  game.Write("other.iet", "[exec command=rclick]\n[var name=after data=1]\n");
  ASSERT_FALSE(engine->Jump("other.iet", ""));
  // The first frame reaches exec and waits, so the variable set after it is still 0.
  RunFrames(1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
  EXPECT_EQ(engine->variables->GetInt("after"), 0);
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetInt("after"), 1);
  // No click wait came: the request is still there for the next one.
  EXPECT_TRUE(engine->rclickRequested);
}

}  // namespace
}  // namespace velmora
