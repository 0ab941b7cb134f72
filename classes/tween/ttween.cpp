#include "classes/tween/ttween.h"

#include <cmath>
#include <limits>
#include <utility>

#include "classes/tween/easing.h"

namespace velmora {
namespace {

// Truncates toward zero. Back and elastic curves overshoot, so a tween near the ends of
// the int range can compute values outside it; those are clamped, not converted.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

template <typename T>
TTween<T>::TTween(Setter setter, T from, T to, int32_t duration, int32_t delay)
    : from_(from), to_(to), duration_(duration), delay_(delay), setter_(std::move(setter)) {}

template <typename T>
TTween<T>* TTween<T>::SetEase(int32_t id) {
  ease_ = id;
  return this;
}

template <typename T>
TTween<T>* TTween<T>::SetLoop(int32_t count) {
  loop_ = count;
  return this;
}

template <typename T>
TTween<T>* TTween<T>::SetYoyo(int32_t count) {
  yoyo_ = count;
  return this;
}

template <typename T>
void TTween<T>::SetOnFinish(Handler handler) {
  onFinish_ = std::move(handler);
}

template <typename T>
void TTween<T>::DropFinishHandlersIf(const FinishHandlerTest& drop) {
  if (onFinish_ && drop(onFinish_)) onFinish_ = nullptr;
}

template <typename T>
double TTween<T>::ValueAt(uint32_t now) const {
  // Differences of the wrapping clock read as signed, so that a pass that spans the
  // wrap (every 49.7 days) runs as any other.
  const int32_t elapsed = static_cast<int32_t>(now - startTime_);
  const int32_t length = static_cast<int32_t>(endTime_ - startTime_);
  if (elapsed <= 0) return from_;
  if (elapsed < length) return Ease(ease_, elapsed, from_, to_ - from_, length);
  return to_;
}

template <typename T>
bool TTween<T>::Update(uint32_t now) {
  if (finished_) return true;
  if (!started_) {
    started_ = true;
    startTime_ = now + static_cast<uint32_t>(delay_);
    endTime_ = startTime_ + static_cast<uint32_t>(duration_);
  }
  const double value = ValueAt(now);
  setter_(TruncateToInt(value));
  // The setter may have finished or aborted this tween; its handler must not run twice.
  if (finished_) return true;
  if (value != to_) return false;

  const uint32_t length = endTime_ - startTime_;
  if (loop_ != 0) {
    startTime_ = now;
    endTime_ = now + length;
    if (loop_ > 0) --loop_;
    return false;
  }
  if (yoyo_ != 0) {
    std::swap(from_, to_);
    startTime_ = now;
    endTime_ = now + length;
    returning_ = !returning_;
    if (yoyo_ > 0) --yoyo_;
    return false;
  }
  finished_ = true;
  RunOnFinish();
  return true;
}

template <typename T>
void TTween<T>::Abort() {
  finished_ = true;
}

template <typename T>
void TTween<T>::Finish() {
  if (finished_) return;
  // Set first: the setter or the handler may reach this tween again.
  finished_ = true;
  // An odd number of legs still to run would bring the tween to rest on its current
  // start value.
  const bool restsOnStart = yoyo_ > 0 && yoyo_ % 2 == 1;
  setter_(TruncateToInt(restsOnStart ? from_ : to_));
  RunOnFinish();
}

template <typename T>
void TTween<T>::RunOnFinish() {
  if (!onFinish_) return;
  // A copy runs: the handler may replace itself (FindTween(id)->SetOnFinish), or the
  // tween's owner may drop the tween while it runs. Nothing of the tween is touched after.
  Handler handler = onFinish_;
  handler();
}

template class TTween<int>;

}  // namespace velmora
