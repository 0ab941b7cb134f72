/*
 * Checks that an animation layer picks its frame from the clock: each added frame starts a given
 * number of milliseconds after Start, and a null entry marks where the sequence loops. A fake
 * clock is set before every draw, and each frame appends its name to a shared string, so a draw's
 * result is the names of whatever was shown. The extent and clone tests check that size comes from
 * the first frame alone and that a full clone shares the same frame objects.
 */
#include "classes/layer/canimationlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clock/clock.h"

namespace velmora {
namespace {

// A frame that writes its name into a shared record when drawn.
class Frame : public CDisplayObject {
 public:
  Frame(std::string name, std::string* shown, int32_t width = 0)
      : name_(std::move(name)), shown_(shown), width_(width) {}
  int32_t GetWidth() const override { return width_; }
  // The right edge is inclusive: at x 0 and width 40 it is 39.
  int32_t GetRight() const override { return GetX() + width_ - 1; }

 protected:
  void OnDraw(const CMatrix2D&, float, int32_t) override { *shown_ += name_; }

 private:
  std::string name_;
  std::string* shown_;
  int32_t width_;
};

class CAnimationLayerTest : public ::testing::Test {
 protected:
  std::shared_ptr<IDisplayObject> Make(const std::string& name, int32_t width = 0) {
    return std::make_shared<Frame>(name, &shown_, width);
  }
  // What one draw at `elapsed` milliseconds after the start shows.
  std::string At(uint32_t elapsed) {
    clock_.Set(start_ + elapsed);
    shown_.clear();
    animation_.Draw(CMatrix2D(), 255);
    return shown_;
  }
  void Start(std::shared_ptr<IDisplayObject> first) {
    clock_.Set(start_);
    animation_.Start(std::move(first));
  }

  platform::ScopedFakeClock clock_;
  uint32_t start_ = 5000;
  std::string shown_;
  CAnimationLayer animation_;
};

// The end marker at 300 makes the cycle 300 ms long. For example, 350 is 50 into the cycle (A),
// 599 is 299 (C), and 600050 is a whole number of cycles plus 50 (A again).
TEST_F(CAnimationLayerTest, AnEndMarkerLoopsInPhaseHoweverLongTheAnimationWasHidden) {
  Start(Make("A"));
  animation_.AddFrame(Make("B"), 100);
  animation_.AddFrame(Make("C"), 200);
  animation_.AddFrame(nullptr, 300);
  EXPECT_EQ(At(50), "A");
  EXPECT_EQ(At(150), "B");
  EXPECT_EQ(At(250), "C");
  EXPECT_EQ(At(350), "A");
  EXPECT_EQ(At(599), "C");
  EXPECT_EQ(At(10 * 60 * 1000 + 50), "A");
  EXPECT_EQ(At(10 * 60 * 1000 + 120), "B");
}

TEST_F(CAnimationLayerTest, WithoutAnEndMarkerTheLastEntryIsNeverShown) {
  Start(Make("A"));
  animation_.AddFrame(Make("X"), 100);
  // Two entries at the same time leave only the later one, and without an end marker that last
  // entry is never drawn: from 100 on nothing shows.
  animation_.AddFrame(Make("B"), 100);  // replaces X
  EXPECT_EQ(At(0), "A");
  EXPECT_EQ(At(99), "A");
  EXPECT_EQ(At(100), "");
  EXPECT_EQ(At(5000), "");
}

// A cycle of length 0 leaves no time for any frame, even the first.
TEST_F(CAnimationLayerTest, AnEndMarkerAtTimeZeroShowsNothingAndReturns) {
  Start(Make("A"));
  animation_.AddFrame(Make("B"), 100);
  animation_.AddFrame(nullptr, 0);
  EXPECT_EQ(At(0), "");
  EXPECT_EQ(At(150), "");
}

TEST_F(CAnimationLayerTest, TheExtentIsTheFirstFramesWhateverIsShown) {
  CAnimationLayer empty;
  empty.SetX(7);
  empty.SetY(9);
  EXPECT_EQ(empty.GetWidth(), 0);
  // With no frames the width is 0 and the right and bottom edges fall back to the layer's own x
  // and y.
  EXPECT_EQ(empty.GetRight(), 7);
  EXPECT_EQ(empty.GetBottom(), 9);

  Start(Make("A", 40));
  animation_.AddFrame(Make("B", 90), 100);
  animation_.AddFrame(nullptr, 200);
  EXPECT_EQ(At(150), "B");
  // The extent follows the first frame (40 wide) even while B, 90 wide, is shown.
  EXPECT_EQ(animation_.GetWidth(), 40);
  EXPECT_EQ(animation_.GetRight(), 39);

  auto copy = std::dynamic_pointer_cast<CAnimationLayer>(animation_.Clone(true));
  EXPECT_EQ(copy->GetFrames().size(), 3u);
  // The pointers are equal, so a full clone shares the frame objects instead of copying them.
  EXPECT_EQ(copy->GetFrames().at(0), animation_.GetFrames().at(0));
  EXPECT_TRUE(std::dynamic_pointer_cast<CAnimationLayer>(animation_.Clone(false))->GetFrames().empty());
}

TEST_F(CAnimationLayerTest, HiddenOrTransparentAnimationsDrawNoFrame) {
  Start(Make("A"));
  animation_.SetAlpha(0);
  EXPECT_EQ(At(10), "");
  animation_.SetAlpha(255);
  animation_.SetVisible(false);
  EXPECT_EQ(At(10), "");
}

}  // namespace
}  // namespace velmora
