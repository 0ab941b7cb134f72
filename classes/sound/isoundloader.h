// Decodes one kind of sound file.
//
// Holds only what the engine needs so far: a loader the engine can add to its list.
// The sound subsystem brings the decoders.
#pragma once

namespace velmora {

class ISoundLoader {
 public:
  virtual ~ISoundLoader() = default;
};

}  // namespace velmora
