// What the slot-save seed makers share: blocks as the engine queues them, and the
// little-endian archives of the engine's serializer (a count, an id table of id and
// offset pairs, then the values) changed where the engine's own writer never would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/cscriptblock.h"
#include "engine/cvelmora.h"

namespace velmora::fuzz {

inline CScriptBlock Block(const std::string& command, const CScriptBlock::Params& params = {}) {
  CScriptBlock block(command, 0);
  block.params = params;
  return block;
}

// The cursor runs on from its place, which runs what is queued first (a click wait
// would hold it).
inline void RunOn(CVelmora& e) {
  e.caret.SetStatus(CVelmora::RUNNING);
}

inline uint32_t ReadUint32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

inline void PutUint32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string Uint32Bytes(uint32_t value) {
  std::string bytes(4, '\0');
  PutUint32(bytes, 0, value);
  return bytes;
}

// `archive` with the nested object of field `id` (a length, then its archive) changed
// by `change`; the values after it move by what it grew.
inline std::string WithObjectChanged(const std::string& archive, int32_t id,
                                     const std::function<std::string(const std::string&)>& change) {
  const uint32_t count = ReadUint32(archive, 0);
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<int32_t>(ReadUint32(archive, 4 + size_t{i} * 8)) != id) continue;
    const uint32_t at = ReadUint32(archive, 4 + size_t{i} * 8 + 4);
    const std::string object = archive.substr(at + 4, ReadUint32(archive, at));
    const std::string changed = change(object);
    std::string result = archive.substr(0, at) + Uint32Bytes(static_cast<uint32_t>(changed.size())) +
                         changed + archive.substr(at + 4 + object.size());
    const uint32_t grown = static_cast<uint32_t>(changed.size() - object.size());
    for (uint32_t j = 0; j < count; ++j) {
      const size_t offset = 4 + size_t{j} * 8 + 4;
      if (ReadUint32(result, offset) > at) PutUint32(result, offset, ReadUint32(result, offset) + grown);
    }
    return result;
  }
  return archive;
}

}  // namespace velmora::fuzz
