/*
 * Shows CDialog over a 400 by 300 owner window and checks its layout and its focus order. It also
 * checks how keys, text input and the pointer end it through the callback that Show takes. Show
 * returns false when the dialog appears, and each closing reports once to the callback, which the
 * fixture records in results_. A fake clock stands behind the half-second guard on Enter.
 */
#include "classes/gui/win32/cdialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "classes/geometry/cpoint.h"
#include "platform/clock/clock.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

struct Result {
  bool ok = false;
  std::string text;
};

class CDialogTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetDecorationExtents(FrameExtents{4, 24, 4, 4});
    ASSERT_FALSE(
        owner_.Create(INT_MAX, INT_MAX, 400, 300, nullptr, "Owner", "", WS_CAPTION, SW_SHOWNORMAL, nullptr));
  }
  void TearDown() override {
    // The dialog goes first, while the owner window it was shown over still exists.
    dialog_.reset();
    owner_.Destroy();
    WindowTest::TearDown();
  }

  bool Show(const std::string& message, bool withCancel, bool inputMode) {
    return dialog_->Show(owner_.GetWindowHandle(), "title", message, withCancel, inputMode,
                         [this](bool ok, const std::string& text) {
                           results_.push_back(Result{ok, text});
                         });
  }
  // A key pressed and released in the dialog, its messages handled.
  void Press(int32_t key) {
    PushKeyEvent(dialog_->GetWindowHandle(), key, true);
    PushKeyEvent(dialog_->GetWindowHandle(), key, false);
    // Down and up are queued first and handled together, so one call is one whole keystroke.
    DispatchPending();
  }
  void Click(const CRect& rect) {
    // Aims at the centre: for example, x 10 and width 100 give x 60.
    const int32_t x = rect.GetX() + rect.GetWidth() / 2, y = rect.GetY() + rect.GetHeight() / 2;
    PushMouseButton(dialog_->GetWindowHandle(), VK_LBUTTON, true, x, y);
    PushMouseButton(dialog_->GetWindowHandle(), VK_LBUTTON, false, x, y);
    DispatchPending();
  }

  ScopedFakeClock clock_;
  CWindow owner_;
  std::unique_ptr<CDialog> dialog_ = std::make_unique<CDialog>();
  std::vector<Result> results_;
};

TEST_F(CDialogTest, ATwoLineMessageGetsItsSizeCentredOnTheOwnerWithItsButtons) {
  for (const bool withCancel : {false, true}) {
    SCOPED_TRACE(withCancel);
    ASSERT_FALSE(Show("first line\nsecond line", withCancel, false));
    // Width and height are the client size, so the 4, 24, 4, 4 frame set in SetUp is not counted,
    // as the client rectangle check below shows.
    EXPECT_EQ(dialog_->GetWidth(), 240);
    EXPECT_EQ(dialog_->GetHeight(), 100);
    WindowRect client = GetClientRect(dialog_->GetWindowHandle());
    EXPECT_EQ(client.Width(), 240);
    int32_t left = 0, top = 0, ownerLeft = 0, ownerTop = 0;
    ClientToScreen(dialog_->GetWindowHandle(), left, top);
    ClientToScreen(owner_.GetWindowHandle(), ownerLeft, ownerTop);
    // Client origins are compared, so 80 and 100 are the margins left by centring 240 by 100 in
    // 400 by 300.
    EXPECT_EQ(left - ownerLeft, (400 - 240) / 2);
    EXPECT_EQ(top - ownerTop, (300 - 100) / 2);
    EXPECT_EQ(GetWindowTitle(dialog_->GetWindowHandle()), "title");

    const CRect text = dialog_->GetControlRect(CDialog::kTextControl);
    EXPECT_EQ(text.GetX(), 10);
    EXPECT_EQ(text.GetWidth(), 220);
    EXPECT_EQ(text.GetHeight(), 40);
    const CRect ok = dialog_->GetControlRect(CDialog::kOkButton);
    const CRect cancel = dialog_->GetControlRect(CDialog::kCancelButton);
    // Text at 10 with width 220 leaves 10 on each side, and buttons at 60 with height 30 end 10
    // above the bottom edge at 100.
    EXPECT_EQ(ok.GetY(), 60);
    EXPECT_EQ(ok.GetWidth(), 100);
    EXPECT_EQ(ok.GetHeight(), 30);
    // Alone, OK is centred at (240 - 100) / 2 = 70. With Cancel the pair spans 10 to 230 with 20
    // between, and an absent Cancel has an empty rectangle.
    EXPECT_EQ(ok.GetX(), withCancel ? 10 : 70);
    EXPECT_EQ(cancel.GetX(), withCancel ? 130 : 0);
    EXPECT_EQ(cancel.GetWidth(), withCancel ? 100 : 0);
    EXPECT_EQ(dialog_->GetFocusedControl(), CDialog::kOkButton);
    EXPECT_FALSE(dialog_->HasHorizontalScrollBar());
    // Each line comes back ending in CR LF, the last one too.
    EXPECT_EQ(dialog_->GetControlText(), "first line\r\nsecond line\r\n");
    // The focused OK button is drawn with its frame; the face around it is plain.
    CSurface& picture = dialog_->GetPicture();
    // The mask drops the alpha byte so only the colour is compared.
    EXPECT_EQ(static_cast<uint32_t>(picture.GetPixel(CPoint(ok.GetX(), ok.GetY() + 5))) & 0xFFFFFF,
              0x0078D7u);
    EXPECT_EQ(static_cast<uint32_t>(picture.GetPixel(CPoint(ok.GetX() - 2, ok.GetY()))) & 0xFFFFFF,
              0xF0F0F0u);
    // Escape closes the dialog so the next pass can show it again.
    Press(VK_ESCAPE);
  }
}

TEST_F(CDialogTest, AMessageWiderOrTallerThanTheOwnerGetsTheOwnersSizeAndScrollBars) {
  ASSERT_FALSE(Show(std::string(60, 'w') + "\nshort", false, false));
  // Sixty characters are wider than the owner, so width is held to 400 while two lines keep height
  // 100.
  EXPECT_EQ(dialog_->GetWidth(), 400);
  EXPECT_EQ(dialog_->GetHeight(), 100);
  EXPECT_TRUE(dialog_->HasHorizontalScrollBar());
  EXPECT_FALSE(dialog_->HasVerticalScrollBar());
  Press(VK_ESCAPE);
  std::string tall;
  for (int i = 0; i < 20; ++i) tall += "line\n";
  ASSERT_FALSE(Show(tall, false, false));
  // Twenty lines overflow the 300 height instead, so the vertical bar appears.
  EXPECT_EQ(dialog_->GetHeight(), 300);
  EXPECT_TRUE(dialog_->HasVerticalScrollBar());
}

TEST_F(CDialogTest, EnterWithinHalfASecondIsSwallowedAndLaterReportsTheTypedText) {
  ASSERT_FALSE(Show("name?", true, true));
  EXPECT_EQ(dialog_->GetFocusedControl(), CDialog::kTextControl);
  EXPECT_TRUE(IsTextInputOn());
  PushTextInput(dialog_->GetWindowHandle(), "Mia");
  DispatchPending();
  Press(VK_RETURN);
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(dialog_->IsShown());
  // The clock had not moved, so the first Enter fell inside the half second, and 501 ms puts the
  // second one past it.
  clock_.Advance(501);
  Press(VK_RETURN);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_TRUE(results_[0].ok);
  EXPECT_EQ(results_[0].text, "Mia");
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_FALSE(IsTextInputOn());
  // The keyboard goes back to the owner.
  EXPECT_EQ(GetForegroundWindow(), owner_.GetWindowHandle());
}

TEST_F(CDialogTest, EscapeReportsCancelWithTheTextAndTheCloseBoxDoesNothing) {
  ASSERT_FALSE(Show("name?", true, true));
  PushTextInput(dialog_->GetWindowHandle(), "ab");
  // The close box arrives as a window close event and leaves the dialog open.
  PushWindowEvent(dialog_->GetWindowHandle(), WindowEventKind::kClose);
  DispatchPending();
  EXPECT_TRUE(dialog_->IsShown());
  Press(VK_ESCAPE);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_FALSE(results_[0].ok);
  EXPECT_EQ(results_[0].text, "ab");
}

TEST_F(CDialogTest, TabMovesTheFocusInOrderAndSpaceOrThePointerClicksAButton) {
  ASSERT_FALSE(Show("name?", true, true));
  const std::vector<int32_t> order = {CDialog::kOkButton, CDialog::kCancelButton, CDialog::kTextControl};
  for (int32_t expected : order) {
    Press(VK_TAB);
    EXPECT_EQ(dialog_->GetFocusedControl(), expected);
  }
  // From the text control, two Tabs reach Cancel, where Space presses it.
  Press(VK_TAB);
  Press(VK_TAB);
  Press(VK_SPACE);  // on Cancel
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_FALSE(results_[0].ok);

  // Shown again; without Cancel, Tab goes from OK back to the text.
  ASSERT_FALSE(Show("again", false, true));
  Press(VK_TAB);
  Press(VK_TAB);
  EXPECT_EQ(dialog_->GetFocusedControl(), CDialog::kTextControl);
  Click(dialog_->GetControlRect(CDialog::kOkButton));
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_TRUE(results_[1].ok);
}

// A null owner makes Show return true without showing anything or calling back.
TEST_F(CDialogTest, ADialogWithoutAVisibleOwnerIsNotShown) {
  EXPECT_TRUE(dialog_->Show(nullptr, "title", "message", false, false,
                            [this](bool, const std::string&) { results_.push_back(Result()); }));
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_TRUE(results_.empty());
}

}  // namespace
}  // namespace velmora
