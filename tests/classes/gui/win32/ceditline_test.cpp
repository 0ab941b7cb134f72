/*
 * Drives CEditLine straight through OnMessage, feeding typed bytes as WM_CHAR and keys as
 * WM_KEYDOWN, then checks its text and byte caret. Shift_JIS double-byte characters are handled
 * whole: moving, deleting and the length limit take a lead byte and its trail together. A lead
 * byte left without a trail is dropped.
 */
#include "classes/gui/win32/ceditline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/injected_input.h"
#include "platform/window/text_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

const std::string kA = "\x82\xa0";  // hiragana a in Shift_JIS

// One step of typing: characters (bytes) or a key.
struct Step {
  std::string characters;
  int32_t key = 0;
};

struct EditCase {
  const char* name;
  std::string start;
  std::vector<Step> steps;
  std::string text;
  // The caret counts bytes, so after x and y, in front of a double-byte character, it is 2.
  size_t caret;
};

class CEditLineTest : public test::WindowTest {
 protected:
  static void Run(CEditLine& edit, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      // Within a step the bytes go in before the key, so a step with both types first and then
      // moves.
      for (unsigned char byte : step.characters) edit.OnMessage(WM_CHAR, byte, 1, nullptr);
      if (step.key) edit.OnMessage(WM_KEYDOWN, static_cast<uintptr_t>(step.key), 1, nullptr);
    }
  }
};

TEST_F(CEditLineTest, TypingAndKeysEditAroundTheCaret) {
  const std::vector<EditCase> cases = {
      {"typed", "", {{"ab"}}, "ab", 2},
      {"backspace", "ab", {{"\x08"}}, "a", 1},
      {"backspace at the start", "ab", {{"", VK_HOME}, {"\x08"}}, "ab", 0},
      {"double-byte character whole", "x", {{kA}, {"\x08"}}, "x", 1},
      {"left over a double-byte character", "x" + kA, {{"", VK_LEFT}, {"y"}}, "xy" + kA, 2},
      {"right and end", "abc", {{"", VK_HOME}, {"", VK_RIGHT}, {"-"}, {"", VK_END}, {"!"}}, "a-bc!", 5},
      {"delete after the caret", "a" + kA + "b", {{"", VK_HOME}, {"", VK_RIGHT}, {"", VK_DELETE}}, "ab", 1},
      {"control codes type nothing", "", {{"\x01\x0d\x1b\x7f"}}, "", 0},
      {"a lead byte without its trail is dropped", "", {{"\x82 "}}, " ", 1},
  };
  for (const EditCase& test : cases) {
    SCOPED_TRACE(test.name);
    CEditLine edit(0);
    edit.SetText(test.start);
    Run(edit, test.steps);
    EXPECT_EQ(edit.GetText(), test.text);
    EXPECT_EQ(edit.GetCaret(), test.caret);
  }
}

TEST_F(CEditLineTest, TheLimitNeverSplitsACharacter) {
  CEditLine edit(0, 4);
  // With a 4-byte limit the double-byte character would make 5 bytes and is refused, while d still
  // fits.
  Run(edit, {{"abc" + kA + "d"}});
  EXPECT_EQ(edit.GetText(), "abcd");
  edit.SetText(kA + kA + kA);
  // Six bytes set at once are cut to the two whole characters that fit.
  EXPECT_EQ(edit.GetText(), kA + kA);
  // Half a character would join with what is typed after it.
  edit.SetText("a\x82");
  EXPECT_EQ(edit.GetText(), "a");
  Run(edit, {{"A"}});
  EXPECT_EQ(edit.GetText(), "aA");
}

TEST_F(CEditLineTest, PasteTakesTheClipboardUpToItsFirstLineBreak) {
  ASSERT_FALSE(SetClipboardText("one " + kA + "\r\ntwo"));
  CEditLine edit(0);
  edit.SetText("<>");
  edit.OnMessage(WM_KEYDOWN, VK_LEFT, 1, nullptr);
  // Ctrl+V with Control down, as the keyboard state says.
  edit.OnMessage(WM_KEYDOWN, 'V', 1, nullptr);
  EXPECT_EQ(edit.GetText(), "<>");
  PushKeyEvent(nullptr, VK_LCONTROL, true);
  DispatchPending();
  ASSERT_NE(GetAsyncKeyState(VK_CONTROL), 0);
  edit.OnMessage(WM_KEYDOWN, 'V', 1, nullptr);
  // The clipboard text up to its CR LF lands at the caret between the brackets.
  EXPECT_EQ(edit.GetText(), "<one " + kA + ">");
}

}  // namespace
}  // namespace velmora
