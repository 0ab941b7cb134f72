#include "classes/layer/cuislider.h"

#include <cmath>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/ilayerfactory.h"
#include "classes/graphics/isurfacefactory.h"
#include "classes/gui/win32/cinput.h"

namespace velmora {
namespace {

// The entry as a T. True when it is missing or holds another type: a script can only
// pass texts and numbers, so a wrong type is a caller's mistake to report, not to throw.
template <typename T>
bool Take(const CUISlider::Params& params, const char* key, T& out) {
  auto found = params.find(key);
  if (found == params.end()) return true;
  const T* value = std::any_cast<T>(&found->second);
  if (!value) return true;
  out = *value;
  return false;
}

}  // namespace

CUISlider::CUISlider(ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders)
    : layerFactory_(layerFactory),
      surfaceFactory_(surfaceFactory),
      loaders_(loaders),
      background_(layerFactory->Create()),
      knob_(layerFactory->Create()) {}

bool CUISlider::Configure(const Params& params, IPixelBudget* budget) {
  if (params.count("width")) {
    vertical_ = false;
  } else if (params.count("height")) {
    vertical_ = true;
  } else {
    return true;
  }
  int32_t x = 0, y = 0, varMin = 0, varMax = 0, varNow = 0;
  std::string backgroundPath, controllerPath;
  OnSlide onSlide;
  if (Take(params, "x", x) || Take(params, "y", y) || Take(params, "background_path", backgroundPath) ||
      Take(params, "controller_path", controllerPath) || Take(params, "var_min", varMin) ||
      Take(params, "var_max", varMax) || Take(params, "var_now", varNow) || Take(params, "onslide", onSlide))
    return true;
  minimum_ = varMin;
  // Wraps rather than overflows for ranges wider than 32 bits.
  range_ = static_cast<int32_t>(int64_t{varMax} - varMin);
  onSlide_ = std::move(onSlide);

  std::shared_ptr<ISurface> track = LoadImage(backgroundPath, budget);
  if (!track) return true;
  background_->SetX(x);
  background_->SetY(y);
  background_->SetSurface(track);
  std::shared_ptr<ISurface> knob = LoadImage(controllerPath, budget);
  if (!knob) return true;
  knob_->SetSurface(knob);

  const int32_t trackLength = vertical_ ? background_->GetHeight() : background_->GetWidth();
  const int32_t knobLength = vertical_ ? knob_->GetHeight() : knob_->GetWidth();
  travel_ = trackLength - knobLength;
  // A range of 0 leaves the knob at the track's start.
  const int64_t offset = range_ == 0 ? 0 : (int64_t{varNow} - minimum_) * travel_ / range_;
  if (vertical_) {
    knob_->SetX(x);
    knob_->SetY(static_cast<int32_t>(y + offset));
  } else {
    knob_->SetX(static_cast<int32_t>(x + offset));
    knob_->SetY(y);
  }
  return false;
}

std::shared_ptr<IDisplayObject> CUISlider::Clone(bool copy) const {
  if (copy) return std::shared_ptr<CUISlider>(new CUISlider(*this));
  return std::make_shared<CUISlider>(layerFactory_, surfaceFactory_, loaders_);
}

void CUISlider::OnUpdate(const CMatrix2D& world, float, int32_t) {
  CInput* input = CInput::GetInstance();
  if (!input || !input->IsDown(CInput::kLeftButton)) {
    dragging_ = false;
    return;
  }
  const CPoint client = input->GetClientMousePoint();
  float lx = 0.0f;
  float ly = 0.0f;
  CMatrix2D(world, true)
      .Transform(static_cast<float>(client.GetX()) + 0.5f, static_cast<float>(client.GetY()) + 0.5f, lx, ly);
  // The knob's centre follows the pointer.
  if (vertical_) {
    ly -= static_cast<float>(knob_->GetHeight() / 2);
  } else {
    lx -= static_cast<float>(knob_->GetWidth() / 2);
  }
  if (!dragging_) {
    // Only a press on the track starts a drag; the knob moves from the next frame on.
    dragging_ = input->IsDownEdge(CInput::kLeftButton) && background_->GetX() <= lx &&
                lx <= background_->GetRight() && background_->GetY() <= ly && ly <= background_->GetBottom();
    return;
  }
  Slide(vertical_ ? ly : lx);
}

void CUISlider::Slide(float position) {
  if (position == lastPosition_) return;
  lastPosition_ = position;
  const int32_t start = vertical_ ? background_->GetY() : background_->GetX();
  const int32_t end = vertical_ ? background_->GetBottom() : background_->GetRight();
  const int32_t knobLength = vertical_ ? knob_->GetHeight() : knob_->GetWidth();
  int64_t place;
  if (start <= position && static_cast<double>(position) < static_cast<double>(start) + travel_) {
    place = static_cast<int64_t>(std::floor(position));
  } else if (position < start) {
    place = start;
  } else {
    place = int64_t{end} - knobLength + 1;  // the end of the track
  }
  if (vertical_) {
    knob_->SetY(static_cast<int32_t>(place));
  } else {
    knob_->SetX(static_cast<int32_t>(place));
  }
  if (onSlide_) onSlide_(ValueAt(place - start));
}

int32_t CUISlider::ValueAt(int64_t offset) const {
  // A knob as long as the track cannot move: it stays at the start.
  if (travel_ == 0) return 0;
  return static_cast<int32_t>(offset * range_ / travel_);
}

void CUISlider::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  background_->Draw(world, alpha);
  knob_->Draw(world, alpha);
}

std::shared_ptr<ISurface> CUISlider::LoadImage(const std::string& name, IPixelBudget* budget) const {
  std::shared_ptr<ISurface> surface = surfaceFactory_->Create();
  if (!surface || loaders_->LoadFileWithin(surface, name, budget)) return nullptr;
  return surface;
}

}  // namespace velmora
