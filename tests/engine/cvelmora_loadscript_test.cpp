#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/messagebox/message_box.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class CVelmoraLoadScriptTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[a]\n");
    Set("ini.DebugLevel", 1);
  }
};

TEST_F(CVelmoraLoadScriptTest, EachScriptCompilesOnceUnderTheNameItWasFoundBy) {
  game.Write("ch1.iet", "[a]\n[b]\n");
  ASSERT_FALSE(Start());
  std::string name = "ch1";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(name, "ch1.iet");
  ASSERT_EQ(engine->scripts.at("ch1.iet").size(), 2u);

  // Later loads take the compiled blocks, whatever the file holds now.
  game.Write("ch1.iet", "[only]\n");
  name = "ch1";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(name, "ch1.iet");
  name = "ch1.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(engine->scripts.at("ch1.iet").size(), 2u);

  name = "none";
  EXPECT_TRUE(engine->LoadScript(name));
  EXPECT_EQ(name, "none");
  EXPECT_TRUE(Log().empty());
}

TEST_F(CVelmoraLoadScriptTest, AZeroByteEndsTheScript) {
  game.Write("cut.iet", std::string("[a]\n\0[b]\n", 9));
  ASSERT_FALSE(Start());
  std::string name = "cut.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(engine->scripts.at("cut.iet").size(), 1u);
}

TEST_F(CVelmoraLoadScriptTest, CompilerWarningsAreLoggedWithTheFileName) {
  game.Write("bad.iet", "[a]\n[/if]\n\n[else]\n");
  ASSERT_FALSE(Start());
  std::string name = "bad.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(Log(), (std::vector<std::string>{"bad.iet(2): /if に対応する if が見つかりません。",
                                             "bad.iet(4): else に対応する if が見つかりません。"}));
}

TEST_F(CVelmoraLoadScriptTest, WarningsOfAShiftJisScriptReadAsUtf8) {
  // "&あ" in Shift_JIS: an unknown directive named in the script's own character set.
  game.Write("sjis.iet", "[&\x82\xA0]\n");
  ASSERT_FALSE(Start());
  std::string name = "sjis.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{"sjis.iet(1): 未知のプリプロセッサ &あ が見つかりました。無視されます。"}));
}

TEST_F(CVelmoraLoadScriptTest, ReloadingDropsEveryScriptAndCompilesTheRunningOnesAgain) {
  game.Write("ch1.iet", "[a]\n");
  game.Write("ch2.iet", "[a]\n");
  ASSERT_FALSE(Start());
  std::string name = "ch1.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  name = "ch2.iet";
  ASSERT_FALSE(engine->LoadScript(name));
  engine->callStack.push_back(CCaret("ch1.iet", 1));
  engine->caret = CCaret("main.iet", 1);
  game.Write("main.iet", "[x]\n[y]\n[z]\n");

  engine->ReloadScripts();
  EXPECT_EQ(engine->scripts.size(), 2u);
  EXPECT_EQ(engine->scripts.count("ch2.iet"), 0u);
  EXPECT_EQ(engine->scripts.at("main.iet").size(), 3u);
  EXPECT_EQ(engine->caret.index, 1);
}

// The engine keeps what it learnt of a script (where it is, its compiled expressions)
// between blocks: a script compiled again must run as its new text says.
TEST_F(CVelmoraLoadScriptTest, AScriptCompiledAgainRunsItsNewText) {
  const auto script = [](int add, int times) {
    return "*top\n[var name=x data=$" + std::to_string(add) + "+" + std::to_string(add) +
           "]\n[var name=y data=\"$x*" + std::to_string(times) + "\"]\n[stop]\n";
  };
  const auto runFromTop = [this] {
    ASSERT_FALSE(engine->Jump("main.iet", "top"));
    engine->SetState(CVelmora::RUNNING);
    RunFrames(1);
  };
  game.Write("main.iet", script(1, 10));
  ASSERT_FALSE(Start());
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetString("x"), "2");
  EXPECT_EQ(engine->variables->GetString("y"), "20");

  // The label moves down by a block.
  game.Write("main.iet", "[var name=z data=1]\n" + script(3, 100));
  engine->ReloadScripts();
  runFromTop();
  EXPECT_EQ(engine->variables->GetString("x"), "6");
  EXPECT_EQ(engine->variables->GetString("y"), "600");
  EXPECT_EQ(engine->variables->GetString("z"), "");

  // The list emptied from outside, and the script compiled anew by the jump.
  game.Write("main.iet", "\n" + script(5, 1000));
  engine->scripts.clear();
  runFromTop();
  EXPECT_EQ(engine->variables->GetString("x"), "10");
  EXPECT_EQ(engine->variables->GetString("y"), "10000");

  // Another command where a var ran: its own handler runs, and the stop holds.
  game.Write("main.iet", "*top\n[stop]\n[var name=x data=99]\n");
  engine->scripts.clear();
  runFromTop();
  EXPECT_EQ(engine->variables->GetString("x"), "10");
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_TRUE(Log().empty());
}

// Blocks that run again and again run in copies the engine keeps: a jump whose target
// compiles, and whose compiling drops every script, still ends with its own parameters.
TEST_F(CVelmoraLoadScriptTest, AJumpWhoseCompilingReloadsEveryScriptStillLands) {
  platform::ScopedMessageBoxRecorder boxes;
  game.Write("main.iet",
             "*top\n[var name=n data=$n+1]\n[if estimate=$n>9]\n[stop]\n[/if]\n"
             "[jump file=\"$'f'+n+'.iet'\" label=here]\n");
  for (const char* file : {"f1.iet", "f2.iet"}) game.Write(file, "*here\n[jump file=main.iet label=top]\n");
  game.Write("f3.iet", "[lua]H:tag{ 'debugreload' }[/lua]\n*here\n[var name=landed data=$n]\n[stop]\n");
  ASSERT_FALSE(Start());
  ASSERT_FALSE(engine->lua->DoString("function keep(host) H = host end"));
  ASSERT_FALSE(engine->lua->CallFunction("keep"));
  RunFrames(1);
  EXPECT_EQ(engine->variables->GetString("landed"), "3");
  EXPECT_EQ(engine->caret.file, "f3.iet");
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CVelmoraLoadScriptTest, CallsMadeByLuaWhileReloadingDoNotDisturbTheReload) {
  // The Lua of a reloaded script may call labels through a host kept from an earlier
  // call, which grows the call stack that the reload walks.
  game.Write("ch1.iet", "[lua]for i = 1, 64 do H:tag{ 'call', file = 'main.iet' } end[/lua]\n");
  game.Write("ch2.iet", "[a]\n");
  ASSERT_FALSE(Start());
  ASSERT_FALSE(engine->lua->DoString("function keep(host) H = host end"));
  ASSERT_FALSE(engine->lua->CallFunction("keep"));
  engine->callStack.push_back(CCaret("ch1.iet", 0));
  engine->callStack.push_back(CCaret("ch2.iet", 0));
  engine->caret = CCaret("main.iet", 0);

  engine->ReloadScripts();
  EXPECT_EQ(engine->scripts.count("ch1.iet"), 1u);
  EXPECT_EQ(engine->scripts.count("ch2.iet"), 1u);
  EXPECT_EQ(engine->callStack.size(), 66u);
}

}  // namespace
}  // namespace velmora
