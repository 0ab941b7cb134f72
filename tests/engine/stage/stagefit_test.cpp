/*
 * Opens an 800 x 600 game in windows of other sizes under the software renderer and checks how the
 * stage fits it. It checks the scale and offset the stage derives, whether the two side bars show
 * and how big they are, and that a pointer position in the window is read back in game
 * coordinates. SetUp fixes the game size and the renderer, and each case picks the side-cut
 * setting before its window opens. Each case then tears the window and input down again, so the
 * next case starts fresh.
 */
#include <gtest/gtest.h>

#include <memory>

#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "engine/stage/cstage.h"
#include "platform/window/injected_input.h"
#include "platform/window/window_system.h"
#include "tests/support/game_window_test.h"

namespace velmora {
namespace {

// A game of 800 x 600 in windows of other sizes, under the software renderer.
class StageFitTest : public test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    settings->Set("ini.Width", 800);
    settings->Set("ini.Height", 600);
    settings->Set("ini.ForceSoftwareRender", true);
  }
  void Open(int32_t width, int32_t height, bool sideCut) {
    // Side cut must be set before the window opens, because the stage works out its fit when the
    // window is created.
    CDynamicVariables::GetInstance()->Set("ini.SideCut", sideCut);
    ASSERT_FALSE(GameWindowTest::Open(width, height));
  }
};

TEST_F(StageFitTest, TheGameIsFittedIntoWiderTallerAndEqualWindows) {
  struct Case {
    int32_t width, height;
    bool sideCut;
    float scale, offsetX, offsetY;
    bool bars;
    int32_t barWidth, barHeight, bar2X, bar2Y;
    // A window point and the game point it reads as.
    int32_t windowX, windowY, gameX, gameY;
  } cases[] = {
      {1024, 600, false, 1.0f, 112.0f, 0.0f, true, 112, 600, 912, 0, 612, 300, 500, 300},
      {1024, 600, true, 1.28f, 0.0f, -84.0f, false, 0, 0, 0, 0, 512, 300, 400, 300},
      {800, 700, false, 1.0f, 0.0f, 50.0f, true, 800, 50, 0, 650, 400, 100, 400, 50},
      {400, 300, false, 0.5f, 0.0f, 0.0f, false, 0, 0, 0, 0, 100, 100, 200, 200},
      {800, 600, false, 1.0f, 0.0f, 0.0f, false, 0, 0, 0, 0, 30, 40, 30, 40},
  };
  // The cases hold these numbers. In a 1024 x 600 window without side cut, the scale is 1, the
  // game is centred 112 = (1024 - 800) / 2 to the right, and bars of 112 x 600 sit at 0 and 912 =
  // 112 + 800. With side cut, the game fills the width at scale 1024 / 800 = 1.28 and is 768 tall,
  // so it is shifted up by (600 - 768) / 2 = -84. The window point (512, 300) then reads as (512 /
  // 1.28, (300 + 84) / 1.28) = (400, 300).
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.sideCut ? " side cut" : ""));
    Open(c.width, c.height, c.sideCut);
    CStage& stage = Stage();
    EXPECT_FLOAT_EQ(stage.fitScale, c.scale);
    EXPECT_FLOAT_EQ(stage.fitOffsetX, c.offsetX);
    EXPECT_FLOAT_EQ(stage.fitOffsetY, c.offsetY);
    EXPECT_EQ(stage.sideBar1->IsVisible(), c.bars);
    EXPECT_EQ(stage.sideBar2->IsVisible(), c.bars);
    if (c.bars) {
      EXPECT_EQ(stage.sideBarSurface->GetWidth(), c.barWidth);
      EXPECT_EQ(stage.sideBarSurface->GetHeight(), c.barHeight);
      EXPECT_EQ(stage.sideBar2->GetX(), c.bar2X);
      EXPECT_EQ(stage.sideBar2->GetY(), c.bar2Y);
    }
    // The pointer over the window reads in game coordinates.
    ASSERT_FALSE(platform::PushMouseMotion(window_->GetWindowHandle(), c.windowX, c.windowY));
    // The pushed motion only reaches the input state once pending window events are dispatched and
    // CInput is updated.
    DispatchPending();
    CInput::GetInstance()->Update(1);
    EXPECT_EQ(CInput::GetInstance()->GetMousePoint().GetX(), c.gameX);
    EXPECT_EQ(CInput::GetInstance()->GetMousePoint().GetY(), c.gameY);
    // Destroying the window, letting its events run out and releasing the input singleton keeps
    // one case's pointer and stage out of the next.
    window_.reset();
    DispatchPending();
    CInput::Release();
  }
}

}  // namespace
}  // namespace velmora
