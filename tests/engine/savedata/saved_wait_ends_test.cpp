// A wait's end is a time of the clock of the run that saved it, and the engine's saver
// never writes one: a save that holds one was made by hand, and one far ahead held the
// game for weeks. Whatever a save holds there, a cursor restored in a wait, the cursor
// of a click wait that the automatic mode advances and the callers' cursors go on as
// waits without an end do; a wait that a save's queued block asks for waits as asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/wait_end_save.h"

namespace velmora {
namespace {

using test::kFarWaitEnd;
using test::WriteStateWithWaitEnds;

class SavedWaitEndsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n*go\n[var name=t.went data=1]\n[stop]\n*back\n[return]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  // The index of the first block of `command` in main.iet.
  int32_t IndexOf(const std::string& command) {
    const CVelmora::Script& script = engine->scripts.at("main.iet");
    for (size_t i = 0; i < script.size(); ++i)
      if (script[i]->command == command) return static_cast<int32_t>(i);
    ADD_FAILURE() << command;
    return 0;
  }
  bool Went() { return engine->variables->Find("t.went") != nullptr; }
};

TEST_F(SavedWaitEndsTest, ARestoredWaitGoesOnAsOneWithoutAnEnd) {
  const int32_t go = IndexOf("var");
  const int32_t back = IndexOf("return");
  struct Case {
    const char* description;
    int32_t end;
    std::function<void(CVelmora&)> change;
    bool autoMode;
    int frames;  // of 16 ms
    bool went;
  };
  const Case cases[] = {
      {"a timed wait", kFarWaitEnd,
       [go](CVelmora& e) {
         e.caret = CCaret("main.iet", go);
         e.caret.SetStatus(CVelmora::WAIT);
       },
       false, 2, true},
      {"a click wait that the automatic mode advances", kFarWaitEnd,
       [go](CVelmora& e) {
         e.caret = CCaret("main.iet", go);
         e.caret.SetStatus(CVelmora::CLICK_WAIT);
       },
       true, 70, true},
      {"a caller in a timed wait", kFarWaitEnd,
       [go, back](CVelmora& e) {
         e.caret = CCaret("main.iet", back);
         e.callStack.assign(1, CCaret("main.iet", go));
         e.callStack[0].SetStatus(CVelmora::WAIT);
       },
       false, 2, true},
      // An end long past does not end a stop either.
      {"a stop", 1,
       [go](CVelmora& e) {
         e.caret = CCaret("main.iet", go);
         e.caret.SetStatus(CVelmora::STOP);
       },
       false, 2, false},
  };
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.description) + (origin == CSaveData::Origin::kOwn ? ", own" : ""));
      WriteAlteredSave("w.dat", c.change, origin,
                       [&c](CVelmora& e, CSerializer& into) { WriteStateWithWaitEnds(e, into, c.end); });
      Tag("load", {{"file", "w.dat"}});
      EXPECT_EQ(Log(), std::vector<std::string>{});
      EXPECT_EQ(engine->caret.waitUntil, 0);
      for (const CCaret& frame : engine->callStack) EXPECT_EQ(frame.waitUntil, 0);
      if (c.autoMode) engine->SetAutoMode(true, true);
      RunFrames(c.frames);
      EXPECT_EQ(Went(), c.went);
      engine->SetAutoMode(false, true);
      engine->variables->Erase("t.went");
    }
  }
}

TEST_F(SavedWaitEndsTest, AWaitASavedBlockAsksForWaitsAsAsked) {
  const int32_t go = IndexOf("var");
  for (CSaveData::Origin origin : {CSaveData::Origin::kForeign, CSaveData::Origin::kOwn}) {
    SCOPED_TRACE(origin == CSaveData::Origin::kOwn ? "own" : "from elsewhere");
    WriteAlteredSave(
        "w.dat",
        [go](CVelmora& e) {
          e.caret = CCaret("main.iet", go);
          e.caret.queue.emplace_back("wait", "time", "500", 0);
        },
        origin, [](CVelmora& e, CSerializer& into) { WriteStateWithWaitEnds(e, into, kFarWaitEnd); });
    Tag("load", {{"file", "w.dat"}});
    RunFrames(2);
    EXPECT_EQ(engine->GetStatus(), CVelmora::WAIT);
    EXPECT_FALSE(Went());
    RunFrames(25);  // 432 ms in all
    EXPECT_FALSE(Went());
    RunFrames(6);  // 528 ms
    EXPECT_TRUE(Went());
    engine->variables->Erase("t.went");
  }
}

}  // namespace
}  // namespace velmora
