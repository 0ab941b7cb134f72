#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class CVelmoraDispatchTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[a]\n");
    game.Write("macro.iet", "*m\n[return]\n");
    ASSERT_FALSE(Start());
    Log();
  }
  // Runs the macro "m" with one parameter and hands back the value it received.
  std::string Received(const std::string& value) {
    engine->ProcessTag(CScriptBlock("m", "p", value, 1), false);
    std::string received = engine->variables->CurrentScope()->GetString("p");
    engine->Return();
    return received;
  }
};

TEST_F(CVelmoraDispatchTest, DollarValuesAreEvaluatedOncePerLeadingDollar) {
  engine->variables->SetString("v", "1+2");
  struct Case {
    const char* value;
    const char* received;
  };
  const Case cases[] = {
      {"$1+2", "3"}, {"$v", "1+2"}, {"$$v", "3"}, {"$", ""}, {"a$b", "a$b"}, {"$1/0", ""}, {"$'x'", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Received(c.value), c.received);
  }
}

TEST_F(CVelmoraDispatchTest, LongDollarChainsGiveTheValueOfEveryRoundWithoutRunningThemAll) {
  // Variables that name themselves or each other, as a save or a script may hold them:
  // evaluated round by round, each of these chains would read gigabytes.
  const std::string self = "self" + std::string(65536, 'z');
  const std::string a = "a" + std::string(65536, 'z');
  const std::string b = "b" + std::string(65536, 'z');
  engine->variables->SetString(self, self);
  engine->variables->SetString(a, b);
  engine->variables->SetString(b, a);
  const std::string dollars(1000000, '$');
  EXPECT_EQ(Received(dollars + self), self);
  EXPECT_EQ(Received(dollars + a), a);
  EXPECT_EQ(Received("$" + dollars + a), b);
}

TEST_F(CVelmoraDispatchTest, AChainOfDollarsGivesWayToARequestToCloseAndItsBlockDoesNotRun) {
  engine->debugLevel = 1;
  // Each round adds a kilobyte: the chain never repeats.
  engine->variables->SetString("v", "v+'");
  engine->variables->SetString("w", std::string(1024, 'a') + "'+w");
  platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  engine->ProcessTag(CScriptBlock("m", "p", std::string(200, '$') + "v+'a'+w", 9), false);
  platform::DiscardPendingMessages();
  EXPECT_TRUE(engine->callStack.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(9): [m] 終了が求められたため、タグを実行しません。"}));
}

// `term` written `count` times, joined by `op`.
std::string Repeated(const std::string& term, const std::string& op, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? op : "") + term;
  return text;
}

const std::string kWorkBoundPassed = "タグの式と処理の量が合わせて" + std::to_string(EvaluationWork::kBound) +
                                     "バイトを超えるため、タグを実行しません。";
// Comparisons of texts of a megabyte, each a megabyte of work, that pass the bound
// together.
const size_t kComparisonsPastTheBound = EvaluationWork::kBound / (size_t{1} << 20) + 16;

// Work that a parameter could ask for without end fails its block as a text over the
// limit does, with a line of its own; every round of a "$" chain counts towards it.
TEST_F(CVelmoraDispatchTest, AParameterPastItsWorkBoundDoesNotRunItsBlockAndSaysSo) {
  engine->debugLevel = 1;
  engine->variables->SetString("long", std::string(1u << 20, 'a'));
  // Each round adds a kilobyte: the chain never repeats.
  engine->variables->SetString("v", "v+'");
  engine->variables->SetString("w", std::string(1024, 'a') + "'+w");
  struct Case {
    const char* what;
    std::string value;
  };
  const Case cases[] = {
      {"texts of a megabyte compared in full again and again",
       "$" + Repeated("long==long", "&&", kComparisonsPastTheBound)},
      {"a chain whose text grows each round", std::string(2000, '$') + "v+'a'+w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->ProcessTag(CScriptBlock("m", "p", c.value, 9), false);
    EXPECT_TRUE(engine->callStack.empty());
    EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(9): [m] " + kWorkBoundPassed}));
  }
  // The Lua function var gives the empty text.
  EXPECT_EQ(engine->EvaluateExpression(cases[0].value.substr(1)), "");
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"[Lua] var: 式の処理量が" + std::to_string(EvaluationWork::kBound) +
                                      "バイトを超えるため、計算しませんでした。"}));
}

// One block does at most one parameter's bound of work in all its parameters together:
// a text that a script runs again through tag, however many "$" parameters it holds,
// costs the tag's own parameter and one bound. A block of many cheap "$" parameters
// runs as it always did.
TEST_F(CVelmoraDispatchTest, ABlockDoesAtMostOneBoundOfWorkInAllItsParameters) {
  engine->debugLevel = 1;
  engine->variables->SetString("long", std::string(1u << 20, 'a'));
  // About a third of the bound each: four of them pass it together, none alone.
  const std::string costly = "$" + Repeated("long==long", "&&", EvaluationWork::kBound / (size_t{3} << 20));
  engine->variables->SetString("text",
                               "m,p1," + costly + ",p2," + costly + ",p3," + costly + ",p4," + costly);
  engine->ProcessTag(CScriptBlock("tag", "data", "$text", 9), false);
  EXPECT_TRUE(engine->callStack.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(0): [m] " + kWorkBoundPassed}));

  engine->variables->SetString("text", "m,p1," + costly + ",p2," + costly);
  engine->ProcessTag(CScriptBlock("tag", "data", "$text", 9), false);
  ASSERT_EQ(engine->callStack.size(), 1u);
  EXPECT_EQ(engine->variables->CurrentScope()->GetString("p2"), "1");
  engine->Return();

  CScriptBlock many("m", 9);
  for (int i = 0; i < 64; ++i) many.params["p" + std::to_string(i)] = "$" + std::to_string(i) + "+1";
  engine->ProcessTag(many, false);
  ASSERT_EQ(engine->callStack.size(), 1u);
  EXPECT_EQ(engine->variables->CurrentScope()->GetString("p63"), "64");
  engine->Return();
  EXPECT_EQ(Log(), std::vector<std::string>());
}

// What games write in their parameters gives what it always gave, and logs nothing.
TEST_F(CVelmoraDispatchTest, AnOrdinaryGamesDollarParametersWorkAsBefore) {
  engine->debugLevel = 1;
  engine->variables->SetInt("f.count", 4);
  engine->variables->SetString("name", "alice");
  engine->variables->SetInt("i", 2);
  engine->variables->SetString("a.3", "x");
  engine->variables->SetString("next", "f.count*2");
  engine->variables->SetString("page", std::string(100000, 'p'));
  struct Case {
    const char* value;
    std::string received;
  };
  const Case cases[] = {
      {"$f.count+1", "5"},
      {"$name=='alice'", "1"},
      {"$a.(i+1)", "x"},
      {"$'face_'+name+'.png'", "face_alice.png"},
      {"$(f.count*3)%5>1&&name!=''", "1"},
      {"$$next", "8"},
      {"$page+'!'", std::string(100000, 'p') + "!"},
      {"$page==page", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Received(c.value), c.received);
  }
  EXPECT_EQ(Log(), std::vector<std::string>());
}

TEST_F(CVelmoraDispatchTest, TheTraceShowsParametersAsWrittenAndTheirExpansions) {
  CScriptBlock block("m", "b", "$1+2", 7);
  block.params["a"] = "x";
  block.params["\vindex"] = "4";
  engine->ProcessTag(block, false);
  engine->Return();
  engine->ProcessTag(CScriptBlock("m", "a", "1", 0), false);
  engine->Return();
  engine->ProcessTag(CScriptBlock("m", "a", "2", 3), true);  // replayed: not traced
  engine->Return();
  engine->ProcessTag(CScriptBlock("\vgoto", "\vindex", "0", 0), false);
  EXPECT_EQ(Log(), (std::vector<std::string>{"main.iet(7): m a=\"x\" b=\"$1+2\"(3)", "m a=\"1\""}));
}

TEST_F(CVelmoraDispatchTest, SecretsAreMaskedInTheTrace) {
  CScriptBlock unison("unison", "pass", "hunter2", 2);
  unison.params["id"] = "me";
  engine->ProcessTag(unison, false);
  CScriptBlock var("var", "key", "$'0123456789abcdefghij'", 3);
  var.params["system"] = "hmac_sha1_base64";
  engine->ProcessTag(var, false);
  for (const std::string& line : Log()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("0123456789"), std::string::npos) << line;
  }
  engine->ProcessTag(unison, false);
  EXPECT_EQ(Log().front(), "main.iet(2): unison id=\"me\" pass=\"****\"");
  engine->ProcessTag(var, false);
  EXPECT_EQ(Log().front(), "main.iet(3): var key=\"****\"(****) system=\"hmac_sha1_base64\"");
}

TEST_F(CVelmoraDispatchTest, WithoutLoggingValuesAreStillExpanded) {
  engine->debugMode = 0;
  EXPECT_EQ(Received("$2*3"), "6");
  EXPECT_TRUE(Log().empty());
}

TEST_F(CVelmoraDispatchTest, EmptyCommandsAreSkipped) {
  engine->ProcessTag(CScriptBlock("", "a", "1", 5), false);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(engine->callStack.empty());
}

TEST_F(CVelmoraDispatchTest, TheLastAddedMacroFileWinsAndParametersAreLocalStrings) {
  game.Write("more.iet", "[x]\n*m\n[return]\n");
  engine->macroFiles.push_back("more.iet");
  engine->variables->SetInt("p", 5);
  engine->ProcessTag(CScriptBlock("m", "p", "1", 1), false);
  EXPECT_EQ(engine->caret.file, "more.iet");
  EXPECT_EQ(engine->caret.index, 1);
  CVariant* local = engine->variables->CurrentScope()->Find("p");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(engine->variables->GetString("p"), "1");
  engine->Return();
  EXPECT_EQ(engine->variables->GetInt("p"), 5);

  engine->macroFiles = {"more.iet", "macro.iet"};
  engine->ProcessTag(CScriptBlock("m", 1), false);
  EXPECT_EQ(engine->caret.file, "macro.iet");
}

TEST_F(CVelmoraDispatchTest, MacroFilesAddedWhileTheSearchCompilesOneAreNotPartOfThatSearch) {
  // Lua run by the compiler of a macro file may add macro files (through a host kept
  // from an earlier call); the search goes on over the files it started with.
  ASSERT_FALSE(engine->lua->DoString("function keep(host) H = host end"));
  ASSERT_FALSE(engine->lua->CallFunction("keep"));
  game.Write("first.iet",
             "[lua]for i = 1, 16 do H:tag{ 'macroadd', file = 'added' .. i .. '.iet' } end[/lua]\n");
  engine->macroFiles = {"macro.iet", "first.iet"};
  engine->ProcessTag(CScriptBlock("m", 1), false);
  EXPECT_EQ(engine->caret.file, "macro.iet");
  EXPECT_EQ(engine->macroFiles.size(), 18u);
}

TEST_F(CVelmoraDispatchTest, ANameThatIsNoTagAndNoMacroIsLoggedAndSkipped) {
  engine->debugLevel = 1;
  engine->ProcessTag(CScriptBlock("nosuch", "a", "1", 12), false);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"main.iet(12): [nosuch] 未知のタグ、または未定義のマクロです。"}));
  EXPECT_TRUE(engine->callStack.empty());
  EXPECT_EQ(engine->caret.file, "main.iet");
}

}  // namespace
}  // namespace velmora
