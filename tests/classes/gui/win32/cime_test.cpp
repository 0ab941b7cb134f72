/*
 * Checks CIme attached to a text layer: injected typing appears on the layer with a "_" cursor,
 * and the change and enter callbacks report the text. Text arrives as text-input events and keys
 * as key events, each dispatched through the fixture's window. A hook owned by passedOn_ records
 * every WM_CHAR that gets past the input method, showing what it declined. After Enter the input
 * method stops taking input.
 */
#include "classes/gui/win32/cime.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "classes/gui/win32/cwindow.h"
#include "platform/window/injected_input.h"
#include "platform/window/text_input.h"
#include "platform/window/window_system.h"
#include "tests/classes/text/text_page.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

// The input method over a message layer of the test font in the window that is current,
// the player's typing arriving as events.
class CImeTest : public test::WindowTest, public test::TextPage {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The window is created before the input method attaches, because it hooks the window that is
    // current.
    ASSERT_FALSE(
        window_.Create(INT_MAX, INT_MAX, 200, 100, nullptr, "Game", "", WS_CAPTION, SW_SHOWNORMAL, nullptr));
    // Messages that get past every hook of the window.
    window_.AddMessageHandler(&passedOn_,
                              [this](WindowHandle, uint32_t message, uintptr_t wParam, intptr_t, intptr_t&) {
                                if (message == WM_CHAR) passedOn_.push_back(static_cast<char>(wParam));
                                return true;
                              });
    layer_ = MakeLayer(40, 32);
    ime_.SetOnChange([this](const std::string& text) { calls_.push_back("change " + text); });
    ime_.SetOnEnter([this] { calls_.push_back("enter"); });
  }
  void TearDown() override {
    // The input method is detached before the window it hooks is destroyed.
    ime_.Detach();
    window_.Destroy();
    WindowTest::TearDown();
  }
  // The whole string is injected as one text-input event, then dispatched.
  void Type(const std::string& utf8) {
    PushTextInput(window_.GetWindowHandle(), utf8);
    DispatchPending();
  }
  // A key press is a down event followed by an up event.
  void Press(int32_t key) {
    PushKeyEvent(window_.GetWindowHandle(), key, true);
    PushKeyEvent(window_.GetWindowHandle(), key, false);
    DispatchPending();
  }

  CWindow window_;
  std::shared_ptr<CLinkableTextLayer> layer_;
  CIme ime_;
  std::vector<std::string> calls_;
  // Declared after the input method: hooks run in the order of their owners' addresses.
  std::string passedOn_;
};

TEST_F(CImeTest, LettersBackspaceAndEnterDrawTheTextAndCallBackInOrder) {
  ASSERT_FALSE(ime_.Attach(layer_, ""));
  Type("ab");
  // Glyphs advance 5 pixels, with the cursor after the last one.
  ExpectPage(*layer_, {{"a", 2, 9}, {"b", 7, 9}, {"_", 12, 9}}, 48, 32);
  Press(VK_BACK);
  ExpectPage(*layer_, {{"a", 2, 9}, {"_", 7, 9}}, 48, 32);
  calls_.clear();
  Press(VK_RETURN);
  // Enter reports the current text through the change callback before calling the enter callback.
  EXPECT_EQ(calls_, (std::vector<std::string>{"change a", "enter"}));
  EXPECT_EQ(ime_.GetText(), "a");
  // Deaf from now on: what is typed passes on, and the picture stays.
  Type("cd");
  Press(VK_BACK);
  // Backspace's character code 8 is passed on like the letters.
  EXPECT_EQ(passedOn_, "cd\x08");
  EXPECT_EQ(ime_.GetText(), "a");
  ExpectPage(*layer_, {{"a", 2, 9}, {"_", 7, 9}}, 48, 32);
}

TEST_F(CImeTest, BackspaceTakesADoubleByteCharacterWholeAndALoneLeadByteByItself) {
  // Backspace removes the whole two-byte character in one step.
  ASSERT_FALSE(ime_.Attach(layer_, "a" + test::kKa));
  Press(VK_BACK);
  EXPECT_EQ(ime_.GetText(), "a");
  // A trailing lone lead byte is removed by itself.
  ASSERT_FALSE(ime_.Attach(layer_, std::string("a\x82")));
  Press(VK_BACK);
  EXPECT_EQ(ime_.GetText(), "a");
  Press(VK_BACK);
  // Backspace on empty text leaves it empty.
  Press(VK_BACK);
  EXPECT_EQ(ime_.GetText(), "");
}

TEST_F(CImeTest, ACompositionShowsUnderlinedAndItsResultIsCommitted) {
  ASSERT_FALSE(ime_.Attach(layer_, "x"));
  // A composition in progress is shown but not committed: the text stays "x", and the change
  // callback still reports it.
  PushTextEditing(window_.GetWindowHandle(), "\xe3\x81\x8b");  // ka
  DispatchPending();
  EXPECT_EQ(ime_.GetText(), "x");
  EXPECT_EQ(calls_.back(), "change x");
  // The finished composition arrives as text input and is appended.
  Type("\xe3\x81\x8b");
  EXPECT_EQ(ime_.GetText(), "x" + test::kKa);
  ExpectPage(*layer_, {{"x", 2, 9}, {test::kKa, 7, 9}, {"_", 16, 9}}, 48, 32);
  // The result was no character message.
  EXPECT_EQ(passedOn_, "");
}

TEST_F(CImeTest, WhileTheInputMethodIsOpenCharactersPassOn) {
  ASSERT_FALSE(ime_.Attach(layer_, ""));
  InputContext context = GetInputContext(window_.GetWindowHandle());
  // While the platform input method is open, typed characters go past CIme to the hooks.
  SetImeOpenStatus(context, true);
  Type("z");
  EXPECT_EQ(ime_.GetText(), "");
  EXPECT_EQ(passedOn_, "z");
  SetImeOpenStatus(context, false);
  Type("y");
  EXPECT_EQ(ime_.GetText(), "y");
  // The context taken above is released.
  ReleaseInputContext(window_.GetWindowHandle(), context);
}

TEST_F(CImeTest, DetachingRemovesTheHookAndEndsTextInput) {
  ASSERT_FALSE(ime_.Attach(layer_, ""));
  // Attaching turns on text input, and detaching turns it off.
  EXPECT_TRUE(IsTextInputOn());
  ime_.Detach();
  EXPECT_FALSE(IsTextInputOn());
  // A WM_CHAR sent directly after detaching reaches only the recording hook.
  SendWindowMessage(window_.GetWindowHandle(), WM_CHAR, 'q', 0);
  EXPECT_EQ(passedOn_, "q");
  EXPECT_EQ(ime_.GetText(), "");
}

}  // namespace
}  // namespace velmora
