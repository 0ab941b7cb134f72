// A slider widget: a background image with a knob that the player drags between a
// minimum and a maximum, reporting each new value.
//
// Holds only what the engine needs so far: the settings are checked and kept, but no
// image is loaded and nothing is drawn; Slide is what dragging the knob calls. The
// layers subsystem replaces it (its constructor takes the stage's layer factory,
// surface factory and image loaders).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "classes/layer/cdisplayobject.h"

namespace velmora {

class CUISlider : public CDisplayObject {
 public:
  using Params = std::map<std::string, std::any>;
  using OnSlide = std::function<void(int32_t)>;

  // Sets the slider up from "x", "y", "var_min", "var_max", "var_now" (int32_t),
  // "background_path", "controller_path" (std::string), "onslide" (OnSlide) and
  // "width" (a horizontal slider) or else "height" (a vertical one). True when an
  // entry is missing or of another type, or when neither width nor height is given.
  bool Init(const Params& params);

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  bool IsHorizontal() const { return horizontal_; }
  int32_t GetMinimum() const { return minimum_; }
  int32_t GetMaximum() const { return maximum_; }
  int32_t GetValue() const { return value_; }
  const std::string& GetBackgroundPath() const { return backgroundPath_; }
  const std::string& GetControllerPath() const { return controllerPath_; }
  // The knob was moved to `value` (kept within the minimum and the maximum).
  void Slide(int32_t value);

 private:
  bool horizontal_ = true;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t value_ = 0;
  std::string backgroundPath_;
  std::string controllerPath_;
  OnSlide onSlide_;
};

}  // namespace velmora
