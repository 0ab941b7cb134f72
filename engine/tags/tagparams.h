// Reading tag parameters: values are texts, an absent one reads as the empty text, and
// numbers are read like C's atoi with a 32-bit int.
#pragma once

#include <cstdint>
#include <string>

#include "classes/base/clong32.h"
#include "engine/cscriptblock.h"

namespace velmora {

// The value of `key`, or null when the block has no such parameter.
inline const std::string* FindParam(const CScriptBlock& block, const char* key) {
  auto found = block.params.find(key);
  return found == block.params.end() ? nullptr : &found->second;
}

inline std::string ParamText(const CScriptBlock& block, const char* key) {
  const std::string* value = FindParam(block, key);
  return value ? *value : std::string();
}

// atoi of the value when present, else `absent`.
inline int32_t ParamInt(const CScriptBlock& block, const char* key, int32_t absent) {
  const std::string* value = FindParam(block, key);
  return value ? Atoi32(*value) : absent;
}

// A switch that is on unless its value is exactly "0": an absent one is on.
inline bool ParamSwitch(const CScriptBlock& block, const char* key) {
  const std::string* value = FindParam(block, key);
  return !value || *value != "0";
}

// A switch that is on only when it is there and its value is not exactly "0".
inline bool ParamOn(const CScriptBlock& block, const char* key) {
  const std::string* value = FindParam(block, key);
  return value && *value != "0";
}

}  // namespace velmora
