// A property animation advanced once per frame by the tween registry.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class ITween {
 public:
  // Tells whether a completion handler is to go.
  using FinishHandlerTest = std::function<bool(const std::function<void()>&)>;

  virtual ~ITween() = default;

  // Advances to the clock value `now` (milliseconds); true when the tween has ended and
  // its owner may delete it.
  virtual bool Update(uint32_t now) = 0;
  // Stops at once: no final value is applied and no completion handler runs.
  virtual void Abort() = 0;
  // Jumps to the final value, applies it and runs the completion handler.
  virtual void Finish() = 0;
  // Removes the completion handlers (its own, or those of the tweens it runs) for which
  // `drop` is true: the tween goes on and ends without running them. A tween without
  // handlers has none to remove.
  virtual void DropFinishHandlersIf(const FinishHandlerTest& drop) { (void)drop; }
};

}  // namespace velmora
