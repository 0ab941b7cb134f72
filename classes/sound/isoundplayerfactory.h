// Makes the players that sound managers play their sounds through.
//
// Holds only what the engine needs so far: the engine owns a factory and hands it to
// its sound managers. The sound subsystem brings the players.
#pragma once

namespace velmora {

class ISoundPlayerFactory {
 public:
  virtual ~ISoundPlayerFactory() = default;
};

}  // namespace velmora
