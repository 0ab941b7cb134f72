// Makes the players that sound managers play their sounds through, one per sound.
#pragma once

#include <memory>

#include "classes/sound/isoundplayer.h"

namespace velmora {

class ISoundPlayerFactory {
 public:
  virtual ~ISoundPlayerFactory() = default;
  virtual std::shared_ptr<ISoundPlayer> Create() = 0;
};

}  // namespace velmora
