/*
 * Checks how CGraphicRenderer picks its active renderer once AddRenderers has filled it. Normally
 * the hardware renderer at index 0 wins and its factories make hardware layers and surfaces. When
 * device creation is refused, the software renderer at index 1 takes over. When software rendering
 * is forced, the software renderer sits alone at index 0. IsSoftwareRenderingForced reads both a
 * program switch and a setting.
 */
#include "engine/stage/rendererchain.h"

#include <gtest/gtest.h>

#include <memory>

#include "classes/config/cdynamicvariables.h"
#include "classes/graphics/win32/cdxlayer.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cdxsurface.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "platform/d3d9/d3d9_testing.h"
#include "tests/support/gl_window_test.h"

namespace velmora {
namespace {

class Direct3DRendererChain : public test::GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(80, 60), nullptr);
  }
  void TearDown() override {
    // The settings singleton is released so values set by one test, such as ApplicationArguments,
    // never reach the next.
    CDynamicVariables::ReleaseInstance();
    GlWindowTest::TearDown();
  }
};

TEST_F(Direct3DRendererChain, TheHardwareRendererComesFirst) {
  CGraphicRenderer chain;
  AddRenderers(chain, false);
  // Init reports failure as true, so false here means the chain found a renderer.
  ASSERT_FALSE(chain.Init(window_));
  EXPECT_EQ(chain.GetActiveIndex(), 0);
  EXPECT_NE(std::dynamic_pointer_cast<CDxRenderer>(chain.GetActive()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CDxLayer>(chain.GetLayerFactory()->Create()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CDxSurface>(chain.GetSurfaceFactory()->Create()), nullptr);
}

TEST_F(Direct3DRendererChain, WithoutAGlContextTheSoftwareRendererTakesOver) {
  // Device creation is made to fail, so the hardware renderer's Init fails and the chain falls
  // through to the next entry.
  platform::d3d9::testing::RefuseDeviceCreations(2);
  CGraphicRenderer chain;
  AddRenderers(chain, false);
  ASSERT_FALSE(chain.Init(window_));
  EXPECT_EQ(chain.GetActiveIndex(), 1);
  EXPECT_NE(std::dynamic_pointer_cast<CGdiRenderer>(chain.GetActive()), nullptr);
}

TEST_F(Direct3DRendererChain, ForcedSoftwareRenderingLeavesTheHardwareRendererOut) {
  CGraphicRenderer chain;
  AddRenderers(chain, true);
  ASSERT_FALSE(chain.Init(window_));
  // Index 0 holding the software renderer shows that the forced chain never added the hardware
  // one.
  EXPECT_EQ(chain.GetActiveIndex(), 0);
  EXPECT_NE(std::dynamic_pointer_cast<CGdiRenderer>(chain.GetActive()), nullptr);
}

TEST_F(Direct3DRendererChain, SoftwareRenderingIsForcedByTheSwitchOrTheSetting) {
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  EXPECT_FALSE(IsSoftwareRenderingForced());
  settings.Set("ApplicationArguments", CDynamicVariables::StringMap{{"fsr", ""}});
  EXPECT_TRUE(IsSoftwareRenderingForced());
  // The switch counts only as a key: "fsr" given as the value of a positional argument "0" does
  // not force anything.
  settings.Set("ApplicationArguments", CDynamicVariables::StringMap{{"0", "fsr"}});
  EXPECT_FALSE(IsSoftwareRenderingForced());
  settings.Set("ini.ForceSoftwareRender", true);
  EXPECT_TRUE(IsSoftwareRenderingForced());
}

}  // namespace
}  // namespace velmora
