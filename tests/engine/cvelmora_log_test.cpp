#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

class CVelmoraLogTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    game.Write("main.iet", "[a]\n");
    ASSERT_FALSE(Start());
    Log();
  }
};

TEST_F(CVelmoraLogTest, LinesAreFilteredByLevelAndIndentedByCallDepth) {
  engine->debugLevel = 1;
  engine->callStack.resize(2);
  engine->Log(1, "%s(%d): %s", "main.iet", 3, "\x83\x47\x83\x89\x81\x5B");  // "エラー" in Shift_JIS
  engine->Log(2, "warning");
  engine->Log(0, "always");
  EXPECT_EQ(console.lines, (std::vector<std::string>{"    main.iet(3): エラー\n", "    always\n"}));
}

TEST_F(CVelmoraLogTest, ArgumentsAreNotInterpretedAgain) {
  engine->Log(1, "%s", "100% %d %s");
  EXPECT_EQ(Log(), (std::vector<std::string>{"100% %d %s"}));
}

TEST_F(CVelmoraLogTest, LongLinesAreCutAtTheBuffer) {
  engine->Log(1, "%s", std::string(20000, 'x').c_str());
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], std::string(10239, 'x') + "\n");
}

TEST_F(CVelmoraLogTest, OnlyDebugModeOneWritesToTheConsole) {
  engine->debugMode = 0;
  engine->Log(0, "nothing");
  engine->debugMode = 3;
  engine->Log(0, "dropped");
  EXPECT_TRUE(console.lines.empty());
  EXPECT_TRUE(engine->pendingDebuggerLog.empty());

  engine->debugMode = 2;
  engine->Log(0, "one");
  engine->Log(0, "two");
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(engine->pendingDebuggerLog, "one\ntwo\n");
}

TEST_F(CVelmoraLogTest, ShiftJisScriptTextReachesTheConsoleAsUtf8) {
  // "あ" in Shift_JIS, as script text would carry it.
  engine->Log(1, "%s: 未知のタグ", "\x82\xA0");
  EXPECT_EQ(Log(), (std::vector<std::string>{"あ: 未知のタグ"}));
}

}  // namespace
}  // namespace velmora
