// A slider widget: a track image with a knob image that the player drags with the left
// button, horizontally or vertically, reporting the knob's new value on every move.
//
// The stage keeps its sliders outside the layer tree and runs their input and drawing
// passes after the tree's. The value reported runs from 0 at the track's start to
// maximum - minimum at its end (the minimum is not added), while the knob's first
// place counts the given value from the minimum. A degenerate slider (maximum equal
// to minimum, or a knob as long as the track) keeps its knob at the track's start and
// reports 0.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"

namespace velmora {

class CGraphicLoaders;
class IPixelBudget;
class ILayerFactory;
class ISurfaceFactory;

class CUISlider : public CDisplayObject {
 public:
  using Params = std::map<std::string, std::any>;
  using OnSlide = std::function<void(int32_t)>;

  // The factories and the loaders are not owned and must outlive the slider.
  CUISlider(ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders);

  // Sets the slider up from "width" (its presence makes a horizontal slider) or else
  // "height" (a vertical one), "x", "y", "var_min", "var_max", "var_now" (int32_t),
  // "background_path", "controller_path" (std::string) and "onslide" (OnSlide). True
  // on failure: no direction, a missing entry, an entry of another type, or an image
  // that does not load. With a budget (not owned), the images are weighed by it before
  // they are decoded, and taken from it (CGraphicLoaders::LoadFileWithin).
  virtual bool Configure(const Params& params, IPixelBudget* budget = nullptr);

  // With copy every field is copied and the two layers are shared with this slider.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;

  bool IsVertical() const { return vertical_; }
  bool IsDragging() const { return dragging_; }
  // Pixels the knob can move: track length minus knob length along the axis.
  int32_t GetTravel() const { return travel_; }
  int32_t GetMinimum() const { return minimum_; }
  int32_t GetRange() const { return range_; }
  const std::shared_ptr<ILayer>& GetBackground() const { return background_; }
  const std::shared_ptr<ILayer>& GetKnob() const { return knob_; }

 protected:
  CUISlider(const CUISlider&) = default;

  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  // Makes a surface of the back-end and loads the named image into it; empty on
  // failure.
  std::shared_ptr<ISurface> LoadImage(const std::string& name, IPixelBudget* budget) const;
  // The knob follows the pointer at `position` along the axis (slider coordinates,
  // already moved by half the knob) and the new value is reported.
  void Slide(float position);
  // The value of a knob `offset` pixels from the track's start.
  int32_t ValueAt(int64_t offset) const;

  ILayerFactory* layerFactory_;
  ISurfaceFactory* surfaceFactory_;
  CGraphicLoaders* loaders_;
  bool vertical_ = false;
  std::shared_ptr<ILayer> background_;
  std::shared_ptr<ILayer> knob_;
  int32_t travel_ = 0;
  int32_t minimum_ = 0;
  int32_t range_ = 0;
  OnSlide onSlide_;
  bool dragging_ = false;
  // The knob coordinate (before clamping) that the last move handled.
  float lastPosition_ = 0.0f;
};

}  // namespace velmora
