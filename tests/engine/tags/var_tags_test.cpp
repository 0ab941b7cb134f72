// The var and vibrate tags on a real engine object: its variable store, its random
// generator and its log.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// Starts the engine on a script of one tag, then lowers the debug level so that only errors reach
// the log.
class VarTagsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[a]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    // Discards what startup logged, so each later Log() shows only the test's own messages.
    Log();
  }
  // Runs a var block written at `line` of the running script.
  void Var(const CScriptBlock::Params& params, int32_t line = 5) {
    CScriptBlock block("var", line);
    block.params = params;
    engine->ProcessTag(block, false);
  }
};

TEST_F(VarTagsTest, StoresInTheEnginesVariables) {
  Var({{"name", "greeting"}, {"data", "hello"}});
  // source is an expression: "hello" joined with "!" gives 6 characters.
  Var({{"name", "n"}, {"system", "length"}, {"source", "$greeting+'!'"}});
  EXPECT_EQ(engine->variables->GetString("greeting"), "hello");
  EXPECT_EQ(engine->variables->GetInt("n"), 6);
  EXPECT_TRUE(Log().empty());
}

// After 300 rolls, every face from 1 to 6 should have appeared. The raw draws must stay within
// 0..65535, and more than 250 distinct values out of 300 shows that the engine's generator varies.
TEST_F(VarTagsTest, RandomDrawsFromTheEnginesGenerator) {
  std::set<int32_t> dice;
  std::set<int32_t> raw;
  for (int i = 0; i < 300; ++i) {
    Var({{"name", "d"}, {"system", "random"}, {"min", "1"}, {"max", "6"}});
    dice.insert(engine->variables->GetInt("d"));
    Var({{"name", "r"}, {"system", "random"}});
    raw.insert(engine->variables->GetInt("r"));
  }
  EXPECT_EQ(dice, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_GE(*raw.begin(), 0);
  EXPECT_LE(*raw.rbegin(), 65535);
  EXPECT_GT(raw.size(), 250u);
}

TEST_F(VarTagsTest, ErrorsNameTheScriptAndLineInsideCalls) {
  // One frame on the call stack indents each error by two spaces. Neither failing block stores s.
  engine->callStack.resize(1);
  Var({{"name", "s"}, {"system", "substr"}, {"source", "abc"}, {"position", "-1"}}, 9);
  Var({{"name", "s"}, {"system", "convert_encoding"}, {"source", "abc"}, {"from", "sjis"}}, 10);
  engine->callStack.clear();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "  main.iet(9): positionパラメータまたはlengthパラメータに負の値が設定されています。",
                       "  main.iet(10): [var system=\"convert_encoding\"] "
                       "変換元文字コード(from)または変換先文字コード(to)の指定がありません。",
                   }));
  EXPECT_EQ(engine->variables->Find("s"), nullptr);
}

TEST_F(VarTagsTest, VibrateIsAcceptedAndDoesNothing) {
  // Built with time=100 as a parameter, plus power. Neither is logged or stored as a variable.
  CScriptBlock block("vibrate", "time", "100", 3);
  block.params["power"] = "5";
  engine->ProcessTag(block, false);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(engine->variables->GetTable().count("time") == 0);
}

// Unknown operations leave the store and the log as they were. The upper-case VAR_EXIST counts as
// unknown too.
TEST_F(VarTagsTest, UnknownSystemValuesDoNothing) {
  const size_t before = engine->variables->GetTable().size();
  Var({{"name", "x"}, {"system", "no_such_operation"}});
  Var({{"name", "x"}, {"system", "VAR_EXIST"}});
  EXPECT_EQ(engine->variables->GetTable().size(), before);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace velmora
