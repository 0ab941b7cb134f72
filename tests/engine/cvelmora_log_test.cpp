/*
 * Checks how the engine's Log call filters, formats and routes a line. The level is compared
 * against debugLevel, and the text is indented by call depth and cut to a fixed buffer. debugMode
 * then sends the line to the console, to the debugger's pending buffer, or nowhere. SetUp starts a
 * one-block game, and each test reads the result from the fixture's console or its Log() helper.
 */
#include <gtest/gtest.h>

#include <cstdio>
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
    // The result is dropped, so each test's Log() comparison holds only the lines that test wrote.
    Log();
  }
};

TEST_F(CVelmoraLogTest, LinesAreFilteredByLevelAndIndentedByCallDepth) {
  // With debugLevel 1, levels 0 and 1 print and level 2 is dropped. A call stack of two frames
  // indents each line by four spaces, two per frame.
  engine->debugLevel = 1;
  engine->callStack.resize(2);
  engine->Log(1, "%s(%d): %s", "main.iet", 3, "\x83\x47\x83\x89\x81\x5B");  // "エラー" in Shift_JIS
  engine->Log(2, "warning");
  engine->Log(0, "always");
  EXPECT_EQ(console.lines, (std::vector<std::string>{"    main.iet(3): エラー\n", "    always\n"}));
}

TEST_F(CVelmoraLogTest, ArgumentsAreNotInterpretedAgain) {
  // The percent signs in the argument come out as given, so formatting runs once, over the format
  // string only.
  engine->Log(1, "%s", "100% %d %s");
  EXPECT_EQ(Log(), (std::vector<std::string>{"100% %d %s"}));
}

TEST_F(CVelmoraLogTest, LongLinesAreCutAtTheBuffer) {
  engine->Log(1, "%s", std::string(20000, 'x').c_str());
  ASSERT_EQ(console.lines.size(), 1u);
  // Of the 20000 characters, 10239 remain. The newline still ends the line, so it is not lost to
  // the cut.
  EXPECT_EQ(console.lines[0], std::string(10239, 'x') + "\n");
}

TEST_F(CVelmoraLogTest, OnlyDebugModeOneWritesToTheConsole) {
  // Modes 0 and 3 drop the line entirely. Mode 2 keeps it for the debugger, newline included, and
  // leaves the console empty.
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
  EXPECT_EQ(engine->pendingDebuggerLog.Contents(), "one\ntwo\n");
}

// Until a debugger channel takes them, the lines wait in memory: only the newest
// mebibyte of them, whole lines in order.
TEST_F(CVelmoraLogTest, TheLogWaitingForTheDebuggerKeepsOnlyItsNewestMebibyte) {
  engine->debugMode = 2;
  // Each line is 8 digits, a space, 1014 dots and a newline, which is 1024 bytes. Of the 3072
  // lines logged, the newest 1024 (1048576 bytes) must fill the pending log exactly.
  const std::string padding(1014, '.');
  auto line = [&padding](int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%08d ", n);
    return number + padding + "\n";  // 1 KiB
  };
  constexpr int kLines = 3 * 1024;
  for (int n = 0; n < kLines; ++n) engine->Log(0, "%08d %s", n, padding.c_str());
  std::string newest;
  for (int n = kLines - 1024; n < kLines; ++n) newest += line(n);
  ASSERT_EQ(newest.size(), CVelmora::kPendingLogBytes);
  EXPECT_EQ(engine->pendingDebuggerLog.size(), newest.size());
  EXPECT_TRUE(engine->pendingDebuggerLog.Contents() == newest);
}

TEST_F(CVelmoraLogTest, ShiftJisScriptTextReachesTheConsoleAsUtf8) {
  // "あ" in Shift_JIS, as script text would carry it.
  engine->Log(1, "%s: 未知のタグ", "\x82\xA0");
  EXPECT_EQ(Log(), (std::vector<std::string>{"あ: 未知のタグ"}));
}

}  // namespace
}  // namespace velmora
