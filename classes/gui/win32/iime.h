// Text input through the input method, drawn into a message text layer.
//
// Holds only what the engine needs so far: the interface the engine holds an object
// of. The ime tag and its implementation arrive with their subsystem.
#pragma once

namespace velmora {

class IIme {
 public:
  virtual ~IIme() = default;
};

}  // namespace velmora
