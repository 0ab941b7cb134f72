// The image layer, drawn in software.
//
// Shows its surface through the display-object transform, cut by the clip rectangle
// and an optional 8-bit mask, and blends it into the renderer's render target with
// its blend mode and opacity. Drawing runs in two steps: PrepareDrawSurface resamples
// the picture into screen orientation only when scale, rotation, clip, mask or the
// picture changed (a pure move keeps the prepared image), then OnDraw blends it with
// one of the kernels. The input pass hit-tests the pointer against the picture's
// pixels, fires the layer's events and moves a draggable layer. A back-end that draws
// in hardware derives from this class and replaces OnDraw and PrepareDrawSurface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"
#include "classes/layer/cdisplayobject.h"
#include "classes/layer/ilayer.h"

namespace velmora {

class CInput;
class IGraphicRenderer;

class CLayer : public ILayer, public CDisplayObject {
 public:
  // `renderer` provides the render target; empty for a layer that draws itself
  // otherwise.
  explicit CLayer(std::shared_ptr<IGraphicRenderer> renderer = nullptr);
  ~CLayer() override;

  std::shared_ptr<ISurface> GetSurface() const override { return surface_; }
  std::shared_ptr<ISurface> GetMask() const override { return mask_; }
  int32_t GetColorKey() const override { return colorKey_; }
  int32_t GetClickThreshold() const override { return clickThreshold_; }
  bool IsDraggable() const override { return draggable_; }
  Handler GetEventHandler(int32_t type) const override;
  bool IsEventEnabled(int32_t type) const override;

  void SetSurface(std::shared_ptr<ISurface> surface) override;
  void SetMask(std::shared_ptr<ISurface> mask) override;
  void SetColorKey(int32_t key) override;
  void SetClickThreshold(int32_t threshold) override { clickThreshold_ = threshold; }
  void SetDraggable(bool draggable) override { draggable_ = draggable; }
  void SetEventHandler(int32_t type, Handler handler) override;
  void SetEventEnabled(int32_t type, bool enabled) override;
  void StartDrag() override;

  // The clip's size while a clip is set, else the picture's; 0 without a picture.
  // Right and bottom ignore scale and rotation.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  int32_t GetRight() const override;
  int32_t GetBottom() const override;
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  // Showing a layer that reports roll-outs takes the pointer state first, so that it
  // reports no roll-over or roll-out it never had.
  void SetVisible(bool visible) override;

  // The image OnDraw blends: the picture itself, or its resampled copy.
  virtual std::shared_ptr<ISurface> GetDrawSurface() const { return prepared_; }
  virtual void SetRollOutHandler(Handler handler) { SetEventHandler(EVENT_ROLLOUT, std::move(handler)); }
  // Brings the prepared image and the draw rectangle up to date with `world`.
  virtual void PrepareDrawSurface(const CMatrix2D& world, int32_t dirty, bool filter);
  // The pointer lies over a pixel of the picture whose alpha reaches the threshold.
  virtual bool IsMouseOver();

  // Draws as the drawing hook would have when a draw list took the draw instead.
  void DrawRecorded(const CMatrix2D& world, float alpha, int32_t dirty) { OnDraw(world, alpha, dirty); }

  // Where the prepared image goes on the render target.
  const CRect& GetDrawRect() const { return drawRect_; }
  // Drawing keeps a prepared image of its own whenever a transform, clip or mask is
  // set (keptcopies.h): a layer drawn in software does, one that draws itself otherwise
  // (a hardware layer, made without a renderer) never.
  bool KeepsPreparedCopy() const { return renderer_ != nullptr; }
  const std::shared_ptr<IGraphicRenderer>& GetRenderer() const { return renderer_; }

 protected:
  CLayer(const CLayer&) = default;

  void UpdateMatrix() override;
  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;
  // Stores the mask without the software layer's format check, for a back-end that
  // draws masks of other formats too.
  void StoreMask(std::shared_ptr<ISurface> mask) {
    RaiseDirty(DIRTY_IMAGE);
    mask_ = std::move(mask);
  }

 private:
  static bool IsKnownEvent(int32_t type) { return type >= 0 && type < EVENT_TYPE_COUNT; }
  CInput* Input();
  // Runs a copy of the handler when it is set and enabled, so that it may replace
  // itself.
  void Fire(EVENT_TYPE type);
  bool IsActive(EVENT_TYPE type) const { return handlers_[type] && enabled_[type]; }
  void FollowDrag();
  // The resampling step of PrepareDrawSurface.
  void Rebuild(float minX, float minY, bool useClip, bool filter);
  // The blend of the prepared image into the render target; the pixels blended.
  int64_t BlendPrepared(float alpha);

  std::shared_ptr<IGraphicRenderer> renderer_;
  CInput* input_ = nullptr;
  std::shared_ptr<ISurface> surface_;
  std::shared_ptr<ISurface> mask_;
  int32_t colorKey_ = 0;
  int32_t clickThreshold_ = 0;
  bool draggable_ = false;
  std::array<Handler, EVENT_TYPE_COUNT> handlers_;
  std::array<bool, EVENT_TYPE_COUNT> enabled_{true, true, true, true, true, true};
  bool wasOver_ = false;
  // (-1, -1) while no drag runs.
  CPoint dragStartMouse_{-1, -1};
  CPoint dragStartPos_;
  CMatrix2D inverseWorld_;
  CRect drawRect_;
  std::shared_ptr<ISurface> prepared_;
  bool matrixChanged_ = false;
  bool rebuildPending_ = false;
};

}  // namespace velmora
