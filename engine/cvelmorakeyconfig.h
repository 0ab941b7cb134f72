// The engine's key configuration: the key roles, saved with the game state.
//
// Only the keys of each role travel with a save (field 1); the wheel flags come from
// the defaults and from keyconfig tags run since start.
#pragma once

#include "classes/gui/ckeyconfig.h"
#include "engine/cvelmora.h"

namespace velmora {

class CVelmora::CVelmoraKeyConfig : public CKeyConfig {
 public:
  CVelmoraKeyConfig() = default;
  ~CVelmoraKeyConfig() override = default;

  // Adds the engine's default roles 0 to 14.
  void AddDefaultRoles();
  const KeyMap& GetKeys() const { return keys_; }
};

}  // namespace velmora
