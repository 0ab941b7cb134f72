// The engine's key configuration: the key roles, saved with the game state.
//
// Only the keys of each role travel with a save (field 1); the wheel flags come from
// the defaults and from keyconfig tags run since start.
#pragma once

#include <set>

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
  // The role has a key: one in its set, or a wheel flag.
  bool HasKey(int32_t role) const;
  // The roles that have a key.
  std::set<int32_t> RolesWithKeys() const;
  // The role's keys and wheel flags become those of the role in `other`.
  void TakeRoleKeys(int32_t role, const CVelmoraKeyConfig& other);

  // Field 1: the keys of every role (a map of int to a set of int).
  void Save(CSerializer& into) const override;
  // Replaces the keys when field 1 is there; the wheel flags stay.
  void Load(CSerializer& from) override;
};

}  // namespace velmora
