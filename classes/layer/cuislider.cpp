#include "classes/layer/cuislider.h"

#include <algorithm>

namespace velmora {
namespace {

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

bool CUISlider::Init(const Params& params) {
  int32_t x = 0, y = 0, length = 0;
  bool horizontal = true;
  if (!Take(params, "width", length)) {
    horizontal = true;
  } else if (!Take(params, "height", length)) {
    horizontal = false;
  } else {
    return true;
  }
  int32_t minimum = 0, maximum = 0, value = 0;
  std::string background, controller;
  OnSlide onSlide;
  if (Take(params, "x", x) || Take(params, "y", y) || Take(params, "var_min", minimum) ||
      Take(params, "var_max", maximum) || Take(params, "var_now", value) ||
      Take(params, "background_path", background) || Take(params, "controller_path", controller) ||
      Take(params, "onslide", onSlide) || !onSlide)
    return true;
  horizontal_ = horizontal;
  SetX(x);
  SetY(y);
  if (horizontal) {
    width_ = length;
  } else {
    height_ = length;
  }
  minimum_ = minimum;
  maximum_ = maximum;
  value_ = value;
  backgroundPath_ = background;
  controllerPath_ = controller;
  onSlide_ = std::move(onSlide);
  return false;
}

void CUISlider::Slide(int32_t value) {
  const int32_t low = std::min(minimum_, maximum_);
  const int32_t high = std::max(minimum_, maximum_);
  value_ = std::clamp(value, low, high);
  if (onSlide_) onSlide_(value_);
}

}  // namespace velmora
