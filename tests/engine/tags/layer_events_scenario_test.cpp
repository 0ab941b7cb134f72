// Layer events on the engine in its main window: the pointer moves and clicks through
// the window system, the stage's input pass hands the events to the layers, and the
// blocks bound by lyevent and seton... run; bindings survive a round trip through the
// replay records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using namespace platform;

// Two overlapping squares: a at (20, 20) and b, drawn over it, at (60, 60), each 100
// pixels wide; their handlers count into t.<label>.
const char* const kLayers =
    "[lyc id=a width=100 height=100 color=FF0000]\n"
    "[lyprop id=a left=20 top=20]\n"
    "[lyc id=b width=100 height=100 color=00FF00]\n"
    "[lyprop id=b left=60 top=60]\n";
// The end of the boot script: the layers are shown, the script stops, and a handler
// label count_<name> for each counter adds one to t.<name>.
std::string Handlers() {
  std::string script = "[flip]\n[stop]\n";
  for (const char* name : {"a", "b", "first", "over", "out", "overb", "in", "drag", "g", "child"})
    script +=
        std::string("*count_") + name + "\n[var name=t." + name + " data=$t." + name + "+1]\n[return]\n";
  return script;
}

class LayerEventsScenarioTest : public test::MainWindowScenario {
 protected:
  void Begin(const std::string& bindings) {
    Settings().Set("ini.Width", 320);
    Settings().Set("ini.Height", 240);
    Start(std::string(kLayers) + bindings + Handlers());
    ASSERT_EQ(Engine().GetStatus(), CVelmora::STOP);
  }
  void ClickAt(int32_t x, int32_t y) { Click(VK_LBUTTON, x, y); }
  void Tag(const std::string& command, const CScriptBlock::Params& params, bool engineIssued = false) {
    CScriptBlock block(command, 1);
    block.params = params;
    Engine().ProcessTag(block, engineIssued);
  }
  std::vector<std::string> Records(const std::string& id) {
    std::vector<std::string> out;
    for (const CScriptBlock& block : Engine().saveData->layerRecords[id])
      out.push_back(block.command + (block.params.count("mode") ? " " + block.params.at("mode") : ""));
    return out;
  }
};

// The binding of a handler that counts under `what`.
std::string Bind(const std::string& id, const std::string& type, const std::string& what) {
  return "[lyevent id=" + id + " type=" + type + " mode=init label=count_" + what + " call=1]\n";
}

TEST_F(LayerEventsScenarioTest, OneClickRunsTheTopmostHandlerUnlessItLetsThrough) {
  Begin(Bind("a", "click", "a") + Bind("b", "click", "b"));
  ClickAt(80, 80);  // over both
  EXPECT_EQ(Int("t.b"), 1);
  EXPECT_EQ(Int("t.a"), 0);
  ClickAt(30, 30);  // over a alone
  EXPECT_EQ(Int("t.a"), 1);

  Tag("lyevent", {{"id", "b"},
                  {"type", "click"},
                  {"mode", "init"},
                  {"label", "count_b"},
                  {"call", "1"},
                  {"file", "main.iet"},
                  {"penetration", "1"}});
  ClickAt(80, 80);
  EXPECT_EQ(Int("t.b"), 2);
  EXPECT_EQ(Int("t.a"), 2);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
}

TEST_F(LayerEventsScenarioTest, RollOversAndRollOutsFollowThePointer) {
  Begin(Bind("a", "rollover", "over") + Bind("a", "rollout", "out") + Bind("b", "rollover", "overb"));
  MovePointer(300, 200);
  MovePointer(30, 30);
  EXPECT_EQ(Int("t.over"), 1);
  MovePointer(40, 40);  // still over: nothing new
  EXPECT_EQ(Int("t.over"), 1);
  EXPECT_EQ(Int("t.out"), 0);
  MovePointer(80, 80);  // onto b, still over a: b's roll-over uses up the frame's one
  EXPECT_EQ(Int("t.overb"), 1);
  MovePointer(300, 200);
  EXPECT_EQ(Int("t.out"), 1);
}

TEST_F(LayerEventsScenarioTest, DraggedLayersReportTheirDrag) {
  Begin("[lyprop id=b draggable=1]\n" + Bind("b", "dragin", "in") + Bind("b", "drag", "drag") +
        Bind("b", "dragout", "out"));
  MovePointer(100, 100);
  MouseButton(VK_LBUTTON, true, 100, 100);
  EXPECT_EQ(Int("t.in"), 1);
  MovePointer(110, 105);
  MovePointer(120, 110);
  EXPECT_GE(Int("t.drag"), 2);
  EXPECT_EQ(Engine().stage->root->Find("b")->GetX(), 80);
  MouseButton(VK_LBUTTON, false, 120, 110);
  EXPECT_EQ(Int("t.out"), 1);
}

TEST_F(LayerEventsScenarioTest, DisabledEventsLetTheClickThroughUntilEnabled) {
  Begin(Bind("a", "click", "a") + Bind("b", "click", "b") + "[lyevent id=b type=click mode=disable]\n");
  ClickAt(80, 80);
  EXPECT_EQ(Int("t.a"), 1);
  EXPECT_EQ(Int("t.b"), 0);
  Tag("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "enable"}});
  ClickAt(80, 80);
  EXPECT_EQ(Int("t.b"), 1);
  Tag("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "reset"}});
  ClickAt(80, 80);
  EXPECT_EQ(Int("t.b"), 1);
  EXPECT_EQ(Int("t.a"), 2);
  EXPECT_EQ(Records("b"), (std::vector<std::string>{"lyc", "lyprop"}));
}

TEST_F(LayerEventsScenarioTest, TheRecordsKeepTheLatestBindingAndItsLastDisable) {
  Begin(Bind("b", "click", "first") + Bind("b", "click", "b") + "[lyevent id=b type=click mode=disable]\n" +
        "[lyevent id=b type=click mode=enable]\n[lyevent id=b type=click mode=disable]\n" +
        "[lyevent id=b type=click mode=disable]\n" + Bind("a", "click", "a") +
        "[setonrollover id=a label=count_over call=1]\n" + "[lyevent id=nosuch type=click mode=init]\n" +
        "[lyevent id=a type=wheel mode=init]\n");
  EXPECT_EQ(Records("b"), (std::vector<std::string>{"lyc", "lyprop", "lyevent init", "lyevent disable"}));
  EXPECT_EQ(Engine().saveData->layerRecords["b"][2].params.at("label"), "count_b");
  EXPECT_EQ(Records("a"), (std::vector<std::string>{"lyc", "lyprop", "lyevent init", "setonrollover"}));
  EXPECT_EQ(Engine().saveData->layerRecords.count("nosuch"), 0u);

  // Loading: the tree is built again from the records alone.
  Tag("lydel", {{"id", "a"}}, true);
  Tag("lydel", {{"id", "b"}}, true);
  Engine().stage->Flip();
  ASSERT_EQ(Engine().stage->root->Find("a"), nullptr);
  Engine().saveData->ReplayRecords("");
  Engine().stage->Flip();
  EXPECT_EQ(Records("b"), (std::vector<std::string>{"lyc", "lyprop", "lyevent init", "lyevent disable"}));
  ClickAt(80, 80);  // b's click is still disabled
  EXPECT_EQ(Int("t.a"), 1);
  EXPECT_EQ(Int("t.b"), 0);
  EXPECT_EQ(Int("t.over"), 1);  // the pointer came over a
  MovePointer(300, 200);
  MovePointer(30, 30);
  EXPECT_EQ(Int("t.over"), 2);
  Tag("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "enable"}});
  ClickAt(80, 80);
  EXPECT_EQ(Int("t.b"), 1);
  EXPECT_EQ(Int("t.first"), 0);
}

TEST_F(LayerEventsScenarioTest, BindingsOfAGroupOnlyChangeItsRecords) {
  Begin("[lyc id=g.child width=50 height=50 color=0000FF]\n" + Bind("g", "click", "g") +
        Bind("g.child", "click", "child") + "[lyevent id=g type=click mode=disable]\n");
  ClickAt(30, 30);
  // The group passes the switch on to its child; its own handler is none.
  EXPECT_EQ(Int("t.child"), 0);
  EXPECT_EQ(Int("t.g"), 0);
  Tag("lyevent", {{"id", "g"}, {"type", "click"}, {"mode", "enable"}});
  ClickAt(30, 30);
  EXPECT_EQ(Int("t.child"), 1);
  EXPECT_EQ(Records("g"), (std::vector<std::string>{"lyevent init"}));
}

}  // namespace
}  // namespace velmora
