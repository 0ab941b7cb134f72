// The dialog tag on the engine in its main window: the dialog is a window of its own,
// the keys arrive through the window system, and the answer and the text go to the
// tag's variables while the engine waits in the dialog state.
#include <gtest/gtest.h>

#include <string>

#include "classes/gui/win32/cdialog.h"
#include "engine/cvelmora.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/main_window_scenario.h"

namespace velmora {
namespace {

using namespace test;

class DialogTagTest : public MainWindowScenario {
 protected:
  std::string Text(const std::string& name) { return Engine().variables->GetString(name); }
  platform::WindowHandle Dialog() { return Engine().dialog->GetWindowHandle(); }
  void DialogKey(int32_t key) {
    platform::PushKeyEvent(Dialog(), key, true);
    platform::PushKeyEvent(Dialog(), key, false);
    Frame();
  }
};

TEST_F(DialogTagTest, AQuestionStoresOneForOkAndZeroForCancel) {
  Start(
      "[dialog title=Quit message=Really? varname=answer][var name=after data=$answer+1][stop]\n"
      "[dialog title=Quit message=Really? varname=answer][var name=after data=$answer+1][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::DIALOG);
  ASSERT_TRUE(Engine().dialog->IsShown());
  EXPECT_NE(Engine().dialog->GetControlRect(CDialog::kCancelButton).GetWidth(), 0);
  // Enter within half a second of the showing is swallowed.
  DialogKey(platform::VK_RETURN);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::DIALOG);
  clock_.Advance(500);
  DialogKey(platform::VK_RETURN);
  Frame();
  EXPECT_EQ(Int("answer"), 1);
  EXPECT_EQ(Int("after"), 2);
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);

  Engine().SetState(CVelmora::RUNNING);
  Frame();
  ASSERT_EQ(Engine().GetStatus(), CVelmora::DIALOG);
  DialogKey(platform::VK_ESCAPE);
  Frame();
  EXPECT_EQ(Int("answer"), 0);
  EXPECT_EQ(Int("after"), 1);
}

TEST_F(DialogTagTest, TheTypedTextIsStoredUpToItsSizeInShiftJisCharacters) {
  Start("[dialog title=Name message=Name? textfield=name textfieldsize=4][stop]\n");
  ASSERT_EQ(Engine().GetStatus(), CVelmora::DIALOG);
  EXPECT_EQ(Engine().dialog->GetControlRect(CDialog::kCancelButton).GetWidth(), 0);
  // Hiragana a, i, u, e, o.
  platform::PushTextInput(Dialog(), "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a");
  clock_.Advance(600);
  DialogKey(platform::VK_RETURN);
  EXPECT_EQ(Text("name"), "\x82\xa0\x82\xa2\x82\xa4\x82\xa6");
  EXPECT_EQ(Engine().GetStatus(), CVelmora::STOP);
}

class DialogWithoutWindowTest : public EngineFixture {};

TEST_F(DialogWithoutWindowTest, ADialogThatCannotBeShownIsCancelledAtOnce) {
  game.Write("main.iet",
             "[dialog message=Really? varname=answer textfield=text][var name=after data=1][stop]\n");
  ASSERT_FALSE(Start());
  engine->variables->SetInt("answer", 7);
  RunFrames(2);
  EXPECT_EQ(engine->variables->GetInt("answer"), 0);
  EXPECT_EQ(engine->variables->GetString("text"), "");
  EXPECT_EQ(engine->variables->GetInt("after"), 1);
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
}

}  // namespace
}  // namespace velmora
