#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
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
