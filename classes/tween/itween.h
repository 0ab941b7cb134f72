// A property animation advanced once per frame by the tween registry.
#pragma once

#include <cstdint>

namespace velmora {

class ITween {
 public:
  virtual ~ITween() = default;

  // Advances to the clock value `now` (milliseconds); true when the tween has ended and
  // its owner may delete it.
  virtual bool Update(uint32_t now) = 0;
  // Stops at once: no final value is applied and no completion handler runs.
  virtual void Abort() = 0;
  // Jumps to the final value, applies it and runs the completion handler.
  virtual void Finish() = 0;
};

}  // namespace velmora
