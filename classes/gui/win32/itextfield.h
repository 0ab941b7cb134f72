// A native text field over the game picture.
//
// Holds only what the engine needs so far: the create-or-move operation that the
// engine calls when the window changes size. The implementation arrives with its
// subsystem.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class ITextField {
 public:
  virtual ~ITextField() = default;
  // Creates the field, or moves an existing one, to the rectangle in window pixels.
  virtual bool Create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) = 0;
};

}  // namespace velmora
