// Hit tests, events and dragging of image layers, driven by real pointer input in a
// window of the window system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"
#include "tests/support/pointer_window_test.h"

namespace velmora {
namespace {

class CLayerEventsTest : public test::PointerWindowTest {
 protected:
  // A 200 x 100 picture at (100, 50) whose pixel alpha is its x coordinate (0..199).
  std::shared_ptr<CLayer> MakeLayer() {
    auto picture = std::make_shared<CSurface>();
    EXPECT_FALSE(picture->Init(200, 100, ISurface::PIXEL_A8R8G8B8, 0));
    for (int32_t y = 0; y < 100; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        uint8_t* pixel = picture->GetRow(y) + x * 4;
        pixel[0] = pixel[1] = pixel[2] = 0;
        pixel[3] = static_cast<uint8_t>(x);
      }
    }
    auto layer = std::make_shared<CLayer>(nullptr);
    layer->SetSurface(picture);
    layer->SetX(100);
    layer->SetY(50);
    return layer;
  }

  // One frame: the pointer at (x, y) of the window, the button as given, then the
  // input pass over the layer.
  void Frame(CLayer& layer, int32_t x, int32_t y, bool down) {
    Pointer(x, y, down);
    layer.Update(CMatrix2D(), 255);
  }

  // A handler that writes its name into the record.
  ILayer::Handler Record(const std::string& name) {
    return [this, name] { events_.push_back(name); };
  }

  std::vector<std::string> events_;
};

TEST_F(CLayerEventsTest, TheHitTestReadsThePictureThroughTheClipAndTheThreshold) {
  auto layer = MakeLayer();
  EXPECT_EQ(layer->GetRight(), 299);
  EXPECT_EQ(layer->GetBottom(), 149);
  layer->Update(CMatrix2D(), 255);
  const struct {
    int32_t x, y;
    int32_t threshold;
    bool over;
  } cases[] = {
      {100 + 127, 60, 128, false}, {100 + 128, 60, 128, true}, {99, 60, 0, false},
      {299, 149, 199, true},       {300, 149, 0, false},       {150, 150, 0, false},
  };
  for (const auto& c : cases) {
    layer->SetClickThreshold(c.threshold);
    Frame(*layer, c.x, c.y, false);
    EXPECT_EQ(layer->IsMouseOver(), c.over) << c.x << "," << c.y << " threshold " << c.threshold;
  }

  // A clip of 50 x 50 at (10, 10): the layer's own pixel (0, 0) is the picture's (10, 10).
  layer->SetClip(CRect(10, 10, 50, 50, true));
  EXPECT_EQ(layer->GetWidth(), 50);
  layer->SetClickThreshold(10);
  Frame(*layer, 100, 50, false);
  EXPECT_TRUE(layer->IsMouseOver());
  layer->SetClickThreshold(11);
  EXPECT_FALSE(layer->IsMouseOver());
  Frame(*layer, 150, 60, false);  // local x 50: past the clip
  EXPECT_FALSE(layer->IsMouseOver());

  // A clip reaching past the picture: its outside is transparent, never read.
  layer->SetClip(CRect(180, 90, 50, 50, true));
  layer->SetClickThreshold(0);
  Frame(*layer, 140, 70, false);  // the picture's (220, 110)
  EXPECT_TRUE(layer->IsMouseOver());
  layer->SetClickThreshold(1);
  EXPECT_FALSE(layer->IsMouseOver());
}

TEST_F(CLayerEventsTest, ClicksRollOversAndRollOutsFollowThePointer) {
  auto layer = MakeLayer();
  layer->SetEventHandler(ILayer::EVENT_CLICK, Record("click"));
  layer->SetEventHandler(ILayer::EVENT_ROLLOVER, Record("over"));
  layer->SetEventHandler(ILayer::EVENT_ROLLOUT, Record("out"));
  layer->SetEventHandler(7, Record("never"));
  EXPECT_FALSE(layer->GetEventHandler(7));
  EXPECT_FALSE(layer->IsEventEnabled(-1));
  Frame(*layer, 10, 10, false);
  Frame(*layer, 150, 60, false);
  Frame(*layer, 150, 60, true);
  Frame(*layer, 151, 60, true);  // held: no second click
  Frame(*layer, 151, 60, false);
  Frame(*layer, 10, 10, false);
  layer->SetEventEnabled(ILayer::EVENT_ROLLOVER, false);
  Frame(*layer, 150, 60, true);
  const std::vector<std::string> expected = {"over", "click", "out", "click"};
  EXPECT_EQ(events_, expected);

  // A transparent layer still reports; a hidden one does not.
  events_.clear();
  layer->SetAlpha(0);
  Frame(*layer, 10, 10, false);
  layer->SetVisible(false);
  Frame(*layer, 150, 60, true);
  EXPECT_EQ(events_, std::vector<std::string>{"out"});
}

TEST_F(CLayerEventsTest, ARollOutOnlyLayerDisabledWhileOverReportsTheRollOutWhenEnabledAgain) {
  auto layer = MakeLayer();
  Frame(*layer, 150, 60, false);
  layer->SetEventHandler(ILayer::EVENT_ROLLOUT, Record("out"));  // takes the state: over
  Frame(*layer, 150, 60, false);
  EXPECT_TRUE(events_.empty());
  layer->SetEventEnabled(ILayer::EVENT_ROLLOUT, false);
  Frame(*layer, 10, 10, false);
  layer->SetEventEnabled(ILayer::EVENT_ROLLOUT, true);
  Frame(*layer, 10, 10, false);
  EXPECT_EQ(events_, std::vector<std::string>{"out"});
}

TEST_F(CLayerEventsTest, ShowingALayerUnderThePointerReportsNothing) {
  auto layer = MakeLayer();
  Frame(*layer, 10, 10, false);
  layer->SetEventHandler(ILayer::EVENT_ROLLOUT, Record("out"));
  layer->SetEventHandler(ILayer::EVENT_ROLLOVER, Record("over"));
  layer->SetVisible(false);
  Frame(*layer, 150, 60, false);
  layer->SetVisible(true);
  Frame(*layer, 150, 60, false);
  EXPECT_TRUE(events_.empty());
}

TEST_F(CLayerEventsTest, ADraggableLayerFollowsThePointerAndNeverClicks) {
  auto layer = MakeLayer();
  layer->SetDraggable(true);
  layer->SetEventHandler(ILayer::EVENT_CLICK, Record("click"));
  layer->SetEventHandler(ILayer::EVENT_DRAGIN, Record("in"));
  layer->SetEventHandler(ILayer::EVENT_DRAG, Record("drag"));
  layer->SetEventHandler(ILayer::EVENT_DRAGOUT, Record("out"));
  Frame(*layer, 150, 60, false);
  Frame(*layer, 150, 60, true);
  EXPECT_EQ(events_, std::vector<std::string>{"in"});
  Frame(*layer, 190, 20, true);
  Frame(*layer, 165, 53, true);
  EXPECT_EQ(layer->GetX(), 115);
  EXPECT_EQ(layer->GetY(), 43);
  Frame(*layer, 165, 53, false);
  const std::vector<std::string> expected = {"in", "drag", "drag", "out"};
  EXPECT_EQ(events_, expected);
  Frame(*layer, 300, 300, false);
  EXPECT_EQ(layer->GetX(), 115);  // the drag is over

  // StartDrag by hand begins a drag at the pointer.
  events_.clear();
  layer->StartDrag();
  Frame(*layer, 310, 300, true);
  EXPECT_EQ(layer->GetX(), 125);
  layer->SetDraggable(false);
  layer->StartDrag();
  EXPECT_EQ(events_, (std::vector<std::string>{"in", "drag"}));
}

}  // namespace
}  // namespace velmora
