// The slider widget: its settings, the knob's place for a value, dragging with real
// pointer input in a window, degenerate ranges, and drawing both images.
#include "classes/layer/cuislider.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurfacefactory.h"
#include "tests/support/pointer_window_test.h"

namespace velmora {
namespace {

// Makes opaque pictures of the sizes and colours it knows by name.
class PictureLoaders : public CGraphicLoaders {
 public:
  struct Picture {
    int32_t width, height;
    uint32_t colour;
  };
  PictureLoaders() : CGraphicLoaders(nullptr) {}
  bool LoadFile(ISurface* surface, const std::string& name) override {
    auto found = pictures.find(name);
    if (found == pictures.end()) return true;
    const Picture& picture = found->second;
    if (surface->Init(picture.width, picture.height, ISurface::PIXEL_A8R8G8B8, 0)) return true;
    surface->Fill(picture.colour);
    return false;
  }
  std::map<std::string, Picture> pictures;
};

class CUISliderTest : public test::PointerWindowTest {
 protected:
  void SetUp() override {
    PointerWindowTest::SetUp();
    loaders_.pictures = {{"track", {200, 10, 0xFF0000FF}},
                         {"knob", {20, 10, 0xFFFF0000}},
                         {"tall", {10, 200, 0xFF0000FF}},
                         {"wide", {200, 10, 0xFFFF0000}}};
  }

  // A horizontal 200-pixel track at (100, 50) with a 20-pixel knob, from 0 to 100.
  CUISlider::Params Settings(int32_t varMin = 0, int32_t varMax = 100, int32_t varNow = 50) {
    return {{"width", 200},
            {"x", 100},
            {"y", 50},
            {"background_path", std::string("track")},
            {"controller_path", std::string("knob")},
            {"var_min", varMin},
            {"var_max", varMax},
            {"var_now", varNow},
            {"onslide", CUISlider::OnSlide([this](int32_t value) { reported_.push_back(value); })}};
  }

  std::unique_ptr<CUISlider> Make(const CUISlider::Params& params) {
    auto slider = std::make_unique<CUISlider>(&layers_, &surfaces_, &loaders_);
    EXPECT_FALSE(slider->Configure(params));
    return slider;
  }

  // One frame: the pointer at (x, y) of the window, the button as given, then the
  // slider's input pass.
  void Frame(CUISlider& slider, int32_t x, int32_t y, bool down) {
    Pointer(x, y, down);
    slider.Update(CMatrix2D(), 255);
  }
  std::vector<int32_t> TakeReported() { return std::exchange(reported_, {}); }

  std::shared_ptr<CNullRenderer> renderer_ = std::make_shared<CNullRenderer>();
  CLayerFactory layers_{renderer_};
  CSurfaceFactory surfaces_;
  PictureLoaders loaders_;
  std::vector<int32_t> reported_;
};

TEST_F(CUISliderTest, ConfigureRefusesMissingEntriesWrongTypesAndImagesThatDoNotLoad) {
  CUISlider slider(&layers_, &surfaces_, &loaders_);
  CUISlider::Params settings = Settings();
  settings.erase("width");
  EXPECT_TRUE(slider.Configure(settings)) << "no direction";
  for (const char* key :
       {"x", "y", "background_path", "controller_path", "var_min", "var_max", "var_now", "onslide"}) {
    CUISlider::Params missing = Settings();
    missing.erase(key);
    EXPECT_TRUE(slider.Configure(missing)) << "without " << key;
  }
  const std::pair<const char*, std::any> wrongTypes[] = {
      {"x", std::string("100")}, {"background_path", 7}, {"var_now", 2.5}, {"onslide", 1}};
  for (const auto& [key, value] : wrongTypes) {
    CUISlider::Params wrong = Settings();
    wrong[key] = value;
    EXPECT_NO_THROW(EXPECT_TRUE(slider.Configure(wrong)) << key);
  }
  CUISlider::Params missingImage = Settings();
  missingImage["controller_path"] = std::string("nosuch");
  EXPECT_TRUE(slider.Configure(missingImage));

  // "width" needs no particular type: only its presence counts.
  CUISlider::Params anyWidth = Settings();
  anyWidth["width"] = std::string("whatever");
  EXPECT_FALSE(slider.Configure(anyWidth));
  EXPECT_FALSE(slider.IsVertical());
  EXPECT_TRUE(reported_.empty());  // configuring reports nothing
}

TEST_F(CUISliderTest, TheKnobStartsAtTheValueCountedFromTheMinimum) {
  const struct {
    int32_t varMin, varMax, varNow;
    int32_t knobX;
  } cases[] = {
      {0, 100, 50, 190}, {0, 100, 0, 100},  {0, 100, 100, 280},
      {10, 20, 15, 190}, {100, 0, 50, 190}, {0, 100, 33, 159},  // 33 * 180 / 100 = 59.4, truncated
      {5, 5, 5, 100},    {5, 5, 99, 100},                       // no range: the track's start
      {0, 100, -50, 10},                                        // outside the range: not clamped
  };
  for (const auto& c : cases) {
    auto slider = Make(Settings(c.varMin, c.varMax, c.varNow));
    EXPECT_EQ(slider->GetTravel(), 180);
    EXPECT_EQ(slider->GetKnob()->GetX(), c.knobX) << c.varMin << ".." << c.varMax << " at " << c.varNow;
    EXPECT_EQ(slider->GetKnob()->GetY(), 50);
    EXPECT_EQ(slider->GetBackground()->GetX(), 100);
  }

  CUISlider::Params vertical = Settings();
  vertical.erase("width");
  vertical["height"] = 0;
  vertical["background_path"] = std::string("tall");
  auto slider = Make(vertical);
  EXPECT_TRUE(slider->IsVertical());
  EXPECT_EQ(slider->GetTravel(), 190);
  EXPECT_EQ(slider->GetKnob()->GetX(), 100);
  EXPECT_EQ(slider->GetKnob()->GetY(), 50 + 95);
}

TEST_F(CUISliderTest, DraggingMovesTheKnobAndReportsTheValueFromZero) {
  auto slider = Make(Settings());
  // A press beside the track starts nothing, even when the pointer then moves onto it.
  Frame(*slider, 50, 55, true);
  Frame(*slider, 150, 55, true);
  EXPECT_FALSE(slider->IsDragging());
  Frame(*slider, 150, 55, false);

  // A press on the track starts the drag; the knob moves from the next frame on, its
  // centre under the pointer.
  Frame(*slider, 205, 55, true);
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_EQ(slider->GetKnob()->GetX(), 190);
  EXPECT_TRUE(TakeReported().empty());
  Frame(*slider, 205, 55, true);
  EXPECT_EQ(slider->GetKnob()->GetX(), 195);
  EXPECT_EQ(TakeReported(), std::vector<int32_t>{52});  // (195 - 100) * 100 / 180
  Frame(*slider, 205, 55, true);                        // resting: nothing more
  EXPECT_TRUE(TakeReported().empty());

  Frame(*slider, 600, 300, true);  // far past the end, off the track: still dragging
  EXPECT_EQ(slider->GetKnob()->GetX(), 280);
  Frame(*slider, 0, 55, true);  // before the start
  EXPECT_EQ(slider->GetKnob()->GetX(), 100);
  EXPECT_EQ(TakeReported(), (std::vector<int32_t>{100, 0}));

  Frame(*slider, 0, 55, false);
  EXPECT_FALSE(slider->IsDragging());
  Frame(*slider, 250, 55, false);  // moving without the button moves nothing
  EXPECT_EQ(slider->GetKnob()->GetX(), 100);
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(CUISliderTest, AMinimumIsNotAddedToTheReportedValue) {
  auto slider = Make(Settings(10, 20, 15));
  Frame(*slider, 250, 55, true);
  Frame(*slider, 600, 55, true);
  Frame(*slider, 0, 55, true);
  EXPECT_EQ(TakeReported(), (std::vector<int32_t>{10, 0}));
}

TEST_F(CUISliderTest, DegenerateSlidersReportZeroInsteadOfDividingByZero) {
  // No range: every place of the knob is worth 0.
  auto flat = Make(Settings(7, 7, 7));
  Frame(*flat, 150, 55, true);
  Frame(*flat, 250, 55, true);
  EXPECT_EQ(flat->GetKnob()->GetX(), 240);
  EXPECT_EQ(TakeReported(), std::vector<int32_t>{0});
  Frame(*flat, 150, 55, false);

  // A knob as long as the track cannot move.
  CUISlider::Params full = Settings();
  full["controller_path"] = std::string("wide");
  auto stuck = Make(full);
  EXPECT_EQ(stuck->GetTravel(), 0);
  EXPECT_EQ(stuck->GetKnob()->GetX(), 100);
  Frame(*stuck, 200, 55, true);
  Frame(*stuck, 260, 55, true);
  EXPECT_EQ(stuck->GetKnob()->GetX(), 100);
  EXPECT_EQ(TakeReported(), std::vector<int32_t>{0});
}

TEST_F(CUISliderTest, AMovedSliderIsDraggedInItsOwnCoordinates) {
  CUISlider::Params vertical = Settings();
  vertical.erase("width");
  vertical["height"] = 200;
  vertical["x"] = 0;
  vertical["y"] = 0;
  vertical["background_path"] = std::string("tall");
  vertical["controller_path"] = std::string("knob");  // 10 high
  auto slider = Make(vertical);
  slider->SetX(300);
  slider->SetY(100);
  Frame(*slider, 305, 100, true);  // local (5, -5): above the track's top
  EXPECT_FALSE(slider->IsDragging());
  Frame(*slider, 305, 100, false);
  Frame(*slider, 305, 200, true);  // local y 100 - 5
  Frame(*slider, 305, 150, true);  // local y 45
  EXPECT_EQ(slider->GetKnob()->GetY(), 45);
  EXPECT_EQ(TakeReported(), std::vector<int32_t>{23});  // 45 * 100 / 190
}

TEST_F(CUISliderTest, ACopyDrawsTheSameLayersTrackFirst) {
  auto slider = Make(Settings(0, 100, 100));
  std::shared_ptr<IDisplayObject> copy = slider->Clone(true);
  auto* copied = dynamic_cast<CUISlider*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetKnob(), slider->GetKnob());
  std::shared_ptr<IDisplayObject> empty = slider->Clone(false);
  auto* fresh = dynamic_cast<CUISlider*>(empty.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetKnob(), slider->GetKnob());
  EXPECT_EQ(fresh->GetTravel(), 0);

  CSurface target;
  ASSERT_FALSE(target.Init(400, 100, ISurface::PIXEL_X8R8G8B8, 0));
  target.Fill(0);
  renderer_->SetRenderTarget(&target);
  copy->Draw(CMatrix2D(), 255);
  // The high nibbles of the colour: the opaque blend may lose a step (255 becomes 254).
  auto at = [&target](int32_t x, int32_t y) {
    return static_cast<uint32_t>(target.GetPixel(CPoint(x, y))) & 0xF0F0F0;
  };
  EXPECT_EQ(at(99, 55), 0u);
  EXPECT_EQ(at(100, 55), 0x0000F0u);  // the track
  EXPECT_EQ(at(279, 55), 0x0000F0u);
  EXPECT_EQ(at(280, 55), 0xF00000u);  // the knob over it, at the end
  EXPECT_EQ(at(299, 59), 0xF00000u);
  EXPECT_EQ(at(300, 55), 0u);
  renderer_->SetRenderTarget(nullptr);
}

}  // namespace
}  // namespace velmora
