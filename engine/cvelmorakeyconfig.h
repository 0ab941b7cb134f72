// The engine's key configuration: the key roles, saved with the game state.
//
// Only the keys of each role travel with a save (field 1); the wheel flags come from
// the defaults and from keyconfig tags run since start.
#pragma once

#include "classes/gui/ckeyconfig.h"
#include "classes/serialize/iserializable.h"
#include "engine/cvelmora.h"

namespace velmora {

class CVelmora::CVelmoraKeyConfig : public CKeyConfig, public ISerializable {
 public:
  CVelmoraKeyConfig() = default;
  ~CVelmoraKeyConfig() override = default;

  // Adds the engine's default roles 0 to 14.
  void AddDefaultRoles();
  const KeyMap& GetKeys() const { return keys_; }

  // Field 1: the keys of every role (a map of int to a set of int).
  void Save(CSerializer& into) const override;
  // Replaces the keys when field 1 is there; the wheel flags stay.
  void Load(CSerializer& from) override;
};

}  // namespace velmora
