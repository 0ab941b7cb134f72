// The link tags: what a link block records, and switching a layer's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "tests/engine/tags/text_fixture.h"

namespace velmora {
namespace {

using namespace test;

class LinkTagsTest : public TextEngineTest {
 protected:
  CLinkableTextLayer& Layer() {
    return dynamic_cast<CLinkableTextLayer&>(*engine->stage->currentMessageLayer);
  }
};

TEST_F(LinkTagsTest, ALinkRemembersTheScriptThatPrintedItAndIsRecordedWithIt) {
  game.Write("other.iet",
             "[link label=choice]" + kA + "[/link][stop]\n*choice\n[var name=chosen data=1][stop]\n");
  Run("[jump file=other.iet]\n");
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit", "link,file,other.iet,label,choice",
                                                  "print,data," + kA, "/link"}));
  ASSERT_EQ(Layer().GetLinks().size(), 1u);
  // Back in the first script, a click on the link still jumps into the other one.
  Tag("jump", {{"file", "main.iet"}});
  Layer().GetLinks()[0]->GetChars()[0]->OnClick();
  Layer().GetLinks()[0]->Update();
  RunFrames(1);
  EXPECT_EQ(engine->caret.file, "other.iet");
  EXPECT_EQ(engine->variables->GetInt("chosen"), 1);
}

TEST_F(LinkTagsTest, ReplayedLinksAndTheSwitchesRecordNothing) {
  Run("[stop]\n");
  Tag("linkdisable");  // before any link: nothing to switch
  Tag("link", {{"label", "x"}}, true);
  Tag("print", {{"data", kA}}, true);
  Tag("/link", {}, true);
  ASSERT_EQ(Layer().GetLinks().size(), 1u);
  EXPECT_EQ(Layer().GetLinks()[0]->GetChars().size(), 1u);
  Tag("linkdisable");
  Tag("linkenable");
  Tag("linkreset");
  EXPECT_EQ(PageTags(), (std::vector<std::string>{"fontinit"}));
}

}  // namespace
}  // namespace velmora
