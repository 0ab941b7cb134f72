/*
 * These tests check Framebuffer, a block of 4-byte pixels stored blue, green, red, then a byte the
 * window does not show. Present copies the pixels into a window, and ReadWindow reads them back.
 * Both answer false on success and true when there is no window. CreateInWindow puts the pixels in
 * the window's own surface. A resize moves them out into memory of their own, a later Present at
 * the old size moves them back, and destroying the window moves them out; each move calls the
 * given callback and keeps the picture. The fixture registers a window class and makes borderless
 * windows.
 */
#include "platform/framebuffer/framebuffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora::platform {
namespace {

class FramebufferTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // RegisterWindowClass answers false on success.
    ASSERT_FALSE(RegisterWindowClass("FramebufferTest", &DefaultWindowProcedure, nullptr));
  }
  // A borderless window: its client area is its frame.
  WindowHandle MakeWindow(int32_t width, int32_t height) {
    // WS_POPUP has no frame, so the client area is the full 64 by 48 that the tests check.
    WindowHandle window = CreateNativeWindow("FramebufferTest", "framebuffer", WS_POPUP, 40, 30, width,
                                             height, nullptr, nullptr);
    if (window) ShowNativeWindow(window, SW_SHOWNORMAL);
    // Pending messages are handled so the window is shown and sized before any drawing.
    DispatchPending();
    return window;
  }
};

// Each channel depends differently on x and y, so a shifted row or a swapped channel changes the
// bytes. The fourth byte is 17 so it differs from the 255 the window reports.
void PaintPattern(Framebuffer& framebuffer) {
  for (int32_t y = 0; y < framebuffer.GetHeight(); ++y) {
    uint8_t* row = framebuffer.GetPixels() + static_cast<size_t>(y) * framebuffer.GetPitch();
    for (int32_t x = 0; x < framebuffer.GetWidth(); ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(x * 7 + y);  // blue
      row[x * 4 + 1] = static_cast<uint8_t>(y * 3);      // green
      row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);      // red
      row[x * 4 + 3] = 17;                               // not shown
    }
  }
}

TEST_F(FramebufferTest, RefusesEmptyAndOversizedFramebuffers) {
  // Zero, negative and over-MAX_SIDE sides are refused.
  EXPECT_EQ(Framebuffer::Create(nullptr, 0, 10), nullptr);
  EXPECT_EQ(Framebuffer::Create(nullptr, 10, -1), nullptr);
  EXPECT_EQ(Framebuffer::Create(nullptr, Framebuffer::MAX_SIDE + 1, 1), nullptr);
  auto memoryOnly = Framebuffer::Create(nullptr, 3, 2);
  ASSERT_NE(memoryOnly, nullptr);
  // A 3 by 2 buffer has a pitch of exactly 3 times 4. Without a window, Present and ReadWindow
  // both answer true.
  EXPECT_EQ(memoryOnly->GetPitch(), 12);
  EXPECT_TRUE(memoryOnly->Present());  // no window to show it in
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0;
  EXPECT_TRUE(memoryOnly->ReadWindow(pixels, width, height));
}

TEST_F(FramebufferTest, PresentedPixelsReadBackFromTheWindowOnSmallScreen) {
  WindowHandle window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  WindowRect client = GetClientRect(window);
  ASSERT_EQ(client.Width(), 64);
  auto framebuffer = Framebuffer::Create(window, client.Width(), client.Height());
  ASSERT_NE(framebuffer, nullptr);
  PaintPattern(*framebuffer);
  ASSERT_FALSE(framebuffer->Present());

  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(framebuffer->ReadWindow(shown, width, height));
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  std::vector<uint8_t> expected(framebuffer->GetPixels(), framebuffer->GetPixels() + shown.size());
  // The window reports the fourth byte as 255, so the expected copy is changed to match.
  for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
  EXPECT_TRUE(shown == expected);

  // A block shown elsewhere changes only its destination; the rest stays.
  std::memset(framebuffer->GetPixels(), 0, static_cast<size_t>(framebuffer->GetPitch()) * 48);
  // A 10 by 10 block placed at 60,40 clips to 4 by 8 (64−60, 48−40), so only those 32 black pixels
  // change.
  ASSERT_FALSE(framebuffer->Present(60, 40, 10, 10, 0, 0));  // clipped to 4 x 8
  ASSERT_FALSE(framebuffer->ReadWindow(shown, width, height));
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t* pixel = &shown[(static_cast<size_t>(y) * 64 + x) * 4];
      const bool cleared = x >= 60 && y >= 40;
      const uint8_t* before = &expected[(static_cast<size_t>(y) * 64 + x) * 4];
      if (cleared) {
        // Only the three colour bytes are compared.
        EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0) << x << "," << y;
      } else {
        EXPECT_EQ(std::memcmp(pixel, before, 4), 0) << x << "," << y;
      }
    }
  }
  DestroyNativeWindow(window);
  // Once the window is destroyed, Present answers true.
  EXPECT_TRUE(framebuffer->Present());  // the window has gone
}

// The framebuffer's pixels as the window shows them (fourth byte 255).
std::vector<uint8_t> AsShown(Framebuffer& framebuffer) {
  // The copy covers pitch times height bytes, with each fourth byte set to 255.
  std::vector<uint8_t> pixels(framebuffer.GetPixels(),
                              framebuffer.GetPixels() + static_cast<size_t>(framebuffer.GetPitch()) *
                                                            static_cast<size_t>(framebuffer.GetHeight()));
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

void Resize(WindowHandle window, int32_t width, int32_t height) {
  // SWP_NOMOVE and SWP_NOZORDER keep the place and stacking, so only the size changes and the
  // zeros given for position are ignored.
  SetWindowPlacement(window, ZOrder::kTop, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

TEST_F(FramebufferTest, InTheWindowThePictureKeepsItsPixelsThroughResizeAndDestruction) {
  WindowHandle window = MakeWindow(64, 48);
  ASSERT_NE(window, nullptr);
  int moves = 0;
  // The callback counts each move of the picture between the window's surface and memory of its
  // own.
  auto framebuffer = Framebuffer::CreateInWindow(window, 64, 48, [&] { ++moves; });
  ASSERT_NE(framebuffer, nullptr);
  ASSERT_TRUE(framebuffer->IsInWindowSurface());
  const std::vector<uint8_t> black(static_cast<size_t>(64) * 48 * 4, 0);
  // A new in-window surface starts all zero.
  EXPECT_EQ(std::memcmp(framebuffer->GetPixels(), black.data(), black.size()), 0);
  PaintPattern(*framebuffer);
  const std::vector<uint8_t> expected = AsShown(*framebuffer);
  ASSERT_FALSE(framebuffer->Present());
  std::vector<uint8_t> shown;
  int32_t width = 0, height = 0;
  ASSERT_FALSE(framebuffer->ReadWindow(shown, width, height));
  EXPECT_TRUE(shown == expected);

  // A larger window gets a new surface: the picture moves out whole, then shows at
  // the top-left corner of the larger window.
  Resize(window, 80, 60);
  DispatchPending();
  EXPECT_FALSE(framebuffer->IsInWindowSurface());
  EXPECT_EQ(moves, 1);
  EXPECT_TRUE(AsShown(*framebuffer) == expected);
  ASSERT_FALSE(framebuffer->Present());
  ASSERT_FALSE(framebuffer->ReadWindow(shown, width, height));
  ASSERT_EQ(width, 80);
  // The window's rows are 80 pixels wide but the picture's are 64, so each row is compared at its
  // own stride.
  for (int32_t y = 0; y < 48; ++y)
    EXPECT_EQ(std::memcmp(&shown[static_cast<size_t>(y) * 80 * 4], &expected[static_cast<size_t>(y) * 64 * 4],
                          64 * 4),
              0)
        << y;

  // Back at its size, the picture returns into the window's surface at a Present.
  Resize(window, 64, 48);
  DispatchPending();
  // The picture returns into the surface only at Present, which is why IsInWindowSurface is
  // checked after it.
  ASSERT_FALSE(framebuffer->Present());
  EXPECT_TRUE(framebuffer->IsInWindowSurface());
  EXPECT_EQ(moves, 2);
  ASSERT_FALSE(framebuffer->ReadWindow(shown, width, height));
  EXPECT_TRUE(shown == expected);

  // The window goes first: the picture stays readable in memory of its own.
  DestroyNativeWindow(window);
  // Destroying the window is the third move. The pixels stay intact, and Present now answers true.
  EXPECT_FALSE(framebuffer->IsInWindowSurface());
  EXPECT_EQ(moves, 3);
  EXPECT_TRUE(AsShown(*framebuffer) == expected);
  EXPECT_TRUE(framebuffer->Present());
}

}  // namespace
}  // namespace velmora::platform
