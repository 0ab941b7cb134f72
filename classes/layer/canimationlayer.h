// A frame animation: display objects shown one after another on a time line of the
// millisecond clock, each from its own start time up to the next entry's.
//
// An empty frame is an end marker: the time line starts over there, in phase with the
// clock however long the animation was not drawn. Without one the animation shows
// nothing after its last entry's time. Frames get no input pass.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "classes/layer/cdisplayobject.h"

namespace velmora {

class CAnimationLayer : public CDisplayObject {
 public:
  // Start time in milliseconds from the start of a cycle -> frame (empty: end marker).
  using Frames = std::map<int32_t, std::shared_ptr<IDisplayObject>>;

  CAnimationLayer() = default;

  // Restarts the time line now with `first` as its only frame, at time 0.
  virtual void Start(std::shared_ptr<IDisplayObject> first);
  // Puts `frame` at `time`, replacing what was there; an empty frame marks the end.
  virtual void AddFrame(std::shared_ptr<IDisplayObject> frame, int32_t time);
  virtual const Frames& GetFrames() const { return frames_; }

  // The extent of the frame at time 0, whatever frame is shown.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  int32_t GetRight() const override;
  int32_t GetBottom() const override;
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;

 protected:
  CAnimationLayer(const CAnimationLayer&) = default;

  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  // The frame to show at the clock time `now`, or null; moves the cycle's start past
  // every end marker that lies behind.
  IDisplayObject* FrameAt(uint32_t now);
  const IDisplayObject* FirstFrame() const;

  Frames frames_;
  // Clock time at which the current cycle started.
  uint32_t start_ = 0;
};

}  // namespace velmora
