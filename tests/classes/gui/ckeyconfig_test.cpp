/*
 * Checks how CKeyConfig turns the keys added under a role number into answers from the shared
 * CInput. A held key is down, a fresh press is a down edge, and a decision needs the press without
 * Alt. A wheel notch is used up by the first role that asks for it. Each fixture frame handles the
 * injected events and then updates the input, so tests press, run a frame and then ask.
 */
#include "classes/gui/ckeyconfig.h"

#include <gtest/gtest.h>

#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;

class CKeyConfigTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_FALSE(window_.Create(0, 0, 320, 240, nullptr, "Game", "", WS_POPUP, SW_SHOWNORMAL, nullptr));
    DispatchPending();
    input_ = CInput::Create(window_.GetWindowHandle());
    config_ = std::make_unique<CKeyConfig>();
    // Code 137 sits in both roles, so the wheel test can show which role takes a single notch.
    for (int32_t key : {1, 137, 13}) config_->Add(0, key);  // advance
    for (int32_t key : {137, 40}) config_->Add(8, key);     // backlog forward
  }

  void Frame() {
    DispatchPending();
    // Each frame is 16 ms after the last, starting from 1000.
    input_->Update(now_ += 16);
  }
  void Press(int32_t key) { PushKeyEvent(nullptr, key, true); }
  void Release(int32_t key) { PushKeyEvent(nullptr, key, false); }

  CWindow window_;
  CInput* input_ = nullptr;
  std::unique_ptr<CKeyConfig> config_;
  uint32_t now_ = 1000;
};

TEST_F(CKeyConfigTest, AltEnterIsNoDecisionButEnterAndAltClickAre) {
  Press(VK_MENU);
  Press(VK_RETURN);
  Frame();
  EXPECT_TRUE(config_->IsDownEdge(0));
  EXPECT_FALSE(config_->IsDecide(0));

  // Both keys are let go and a frame run, so the next Enter is a fresh press without Alt.
  Release(VK_MENU);
  Release(VK_RETURN);
  Frame();
  Press(VK_RETURN);
  Frame();
  EXPECT_TRUE(config_->IsDecide(0));

  Release(VK_RETURN);
  Press(VK_MENU);
  // Role 0 holds code 1, the left mouse button, and with Alt held its click still counts as a
  // decision.
  PushMouseButton(window_.GetWindowHandle(), VK_LBUTTON, true, 10, 10);
  Frame();
  EXPECT_TRUE(config_->IsDecide(0));
}

TEST_F(CKeyConfigTest, OneWheelNotchServesTheFirstRoleThatAsks) {
  input_->OnWheel(false);
  EXPECT_TRUE(config_->IsDecide(0));
  EXPECT_FALSE(config_->IsDecide(8));
  input_->OnWheel(false);
  EXPECT_TRUE(config_->IsDecide(8));
}

TEST_F(CKeyConfigTest, ARoleWithBothWheelFlagsTakesWhicheverNotchWaits) {
  config_->Add(20, 136);
  config_->Add(20, 137);
  input_->OnWheel(true);
  EXPECT_TRUE(config_->IsDown(20));
  // Asking IsDown used up the notch, so a second question finds nothing.
  EXPECT_FALSE(config_->IsDown(20));
  input_->OnWheel(false);
  EXPECT_TRUE(config_->IsDown(20));
}

TEST_F(CKeyConfigTest, ClearedRoleAnswersOnlyToWhatIsAddedAgain) {
  config_->Clear(0);
  config_->Add(0, 137);
  Press(VK_RETURN);
  Frame();
  EXPECT_FALSE(config_->IsDecide(0));
  input_->OnWheel(false);
  EXPECT_TRUE(config_->IsDecide(0));
}

TEST_F(CKeyConfigTest, HeldKeysAreDownButNoLongerAnEdge) {
  Press(40);
  Frame();
  Frame();
  EXPECT_TRUE(config_->IsDown(8));
  EXPECT_FALSE(config_->IsDownEdge(8));
}

TEST_F(CKeyConfigTest, RolesThatWereNeverFilledAnswerFalse) {
  Press(VK_RETURN);
  Frame();
  EXPECT_FALSE(config_->IsDown(99));
  EXPECT_FALSE(config_->IsDecide(-5));
  config_->Add(99, 100000);  // a code no key has
  EXPECT_FALSE(config_->IsDown(99));
}

TEST(CKeyConfigWithoutInput, AnswersFalse) {
  // With the input instance released the config has nothing to read, so even roles that hold keys
  // answer false.
  CInput::Release();
  CKeyConfig config;
  config.Add(0, 13);
  config.Add(0, 137);
  EXPECT_FALSE(config.IsDown(0));
  EXPECT_FALSE(config.IsDecide(0));
}

}  // namespace
}  // namespace velmora
