// What the slot-save seed makers share: blocks as the engine queues them, blocks that
// spend the budget of a load from elsewhere, and the little-endian archives of the engine's serializer (a
// count, an id table of id and offset pairs, then the values) changed where the engine's own writer never
// would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cscriptblock.h"
#include "engine/cvelmora.h"
#include "tests/support/save_bombs.h"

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

// The asks of the budget that spend the budget of a load from elsewhere on the slot-save
// watch's clock (engine_clock.h) by their count alone, a step each: its four thousand
// steps and half as many again.
constexpr int kAsksPastTheBudget = 6000;

// Blocks of a save from elsewhere that spend its budget by `asks` asks at least, on any
// machine, whatever else the load ran: a text of a MiB doubled from a byte, then blocks
// that each compare it with itself `perBlock` times, which asks the budget after each
// comparison's MiB of counted work (the variable `compares` holds the expression). Each
// takes a small part of a millisecond of a quiet machine's processor time an ask.
inline std::vector<CScriptBlock> ComparisonsThatSpendTheBudget(CVelmora& e, int perBlock,
                                                               int asks = kAsksPastTheBudget) {
  e.variables->SetString("compares", test::RepeatedTerms("(long==long)", "+", static_cast<size_t>(perBlock)));
  std::vector<CScriptBlock> blocks = {Block("var", {{"name", "long"}, {"data", "x"}})};
  for (int i = 0; i < 20; ++i) blocks.push_back(Block("var", {{"name", "long"}, {"data", "$long+long"}}));
  for (int i = 0; i < (asks + perBlock - 1) / perBlock; ++i)
    blocks.push_back(Block("var", {{"name", "compared"}, {"data", "$$compares"}}));
  return blocks;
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
