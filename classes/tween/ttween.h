// A tween of one integer property: from a start value to an end value over a pass of
// some milliseconds, along the straight line or an easing curve, after an optional
// delay, optionally repeated or swung back and forth.
//
// The property is reached only through the setter, which receives every computed value
// truncated toward zero (clamped to the int range), also while the delay runs. Loop
// passes run first, each ending on the end value; then the back-and-forth legs. Only
// TTween<int> exists.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "classes/tween/itween.h"

namespace velmora {

template <typename T>
class TTween : public ITween {
  static_assert(std::is_same_v<T, int>, "tweens drive integer properties only");

 public:
  using Setter = std::function<void(T)>;
  using Handler = std::function<void()>;

  TTween(Setter setter, T from, T to, int32_t duration, int32_t delay);

  // The easing curve id (see easing.h); returns the tween so that calls chain.
  TTween* SetEase(int32_t id);
  // Further passes from the start value; -1 repeats endlessly.
  TTween* SetLoop(int32_t count);
  // Further legs back and forth; -1 swings endlessly.
  TTween* SetYoyo(int32_t count);
  // Runs once when the tween ends normally or is finished; never on Abort.
  void SetOnFinish(Handler handler);
  // True while an odd number of back-and-forth swaps has happened.
  bool IsReturning() const { return returning_; }

  bool Update(uint32_t now) override;
  void Abort() override;
  void Finish() override;
  void DropFinishHandlersIf(const FinishHandlerTest& drop) override;

 private:
  double ValueAt(uint32_t now) const;
  void RunOnFinish();

  int32_t ease_ = 0;
  double from_;
  double to_;
  int32_t duration_;
  int32_t delay_;
  uint32_t startTime_ = 0;
  uint32_t endTime_ = 0;
  int32_t loop_ = 0;
  int32_t yoyo_ = 0;
  bool returning_ = false;
  // Kept apart from the start time: a pass may well start at the clock value 0 (the
  // first update's time plus the delay can wrap to it).
  bool started_ = false;
  Setter setter_;
  Handler onFinish_;
  bool finished_ = false;
};

extern template class TTween<int>;

}  // namespace velmora
