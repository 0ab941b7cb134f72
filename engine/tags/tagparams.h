// Reading tag parameters: values are texts, an absent one reads as the empty text, and
// numbers are read like C's atoi with a 32-bit int.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "classes/base/clong32.h"
#include "engine/cscriptblock.h"

namespace velmora {

// The value of `key`, or null when the block has no such parameter. A block has a few
// parameters and keys are literals: a scan comparing lengths first, inlined where the
// key's length is known, costs less than a search that measures the key.
[[gnu::always_inline]] inline const std::string* FindParam(const CScriptBlock& block, std::string_view key) {
  for (const auto& [name, value] : block.params) {
    if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0) return &value;
  }
  return nullptr;
}

inline std::string ParamText(const CScriptBlock& block, std::string_view key) {
  const std::string* value = FindParam(block, key);
  return value ? *value : std::string();
}

// atoi of the value when present, else `absent`.
[[gnu::always_inline]] inline int32_t ParamInt(const CScriptBlock& block, std::string_view key,
                                               int32_t absent) {
  const std::string* value = FindParam(block, key);
  return value ? Atoi32(*value) : absent;
}

// A switch that is on unless its value is exactly "0": an absent one is on.
inline bool ParamSwitch(const CScriptBlock& block, std::string_view key) {
  const std::string* value = FindParam(block, key);
  return !value || *value != "0";
}

// A switch that is on only when it is there and its value is not exactly "0".
inline bool ParamOn(const CScriptBlock& block, std::string_view key) {
  const std::string* value = FindParam(block, key);
  return value && *value != "0";
}

}  // namespace velmora
