/*
 * Numbers loads from 1 in the order they begin. A load that begins with the same inputs value as
 * the previous one is in a row and charges the earlier load's work instead of getting fresh
 * limits.
 */
#include "engine/savedata/foreignloads.h"

namespace velmora {

const CForeignLoadWork* CForeignLoads::LoadsInARow(uint64_t inputs) const {
  // rowLoad_ 0 means there is no row, and a different inputs value breaks the row.
  if (rowLoad_ == 0 || inputs != rowInputs_) return nullptr;
  return loads_[rowLoad_ - 1].get();
}

bool CForeignLoads::TakeLoad(uint64_t fileBytes, uint64_t inputs) {
  if (!LoadsInARow(inputs)) {
    rowLoad_ = 0;
    return true;
  }
  // Outside a row the load is always allowed; inside one it costs the file's bytes plus kLoadCost,
  // and Take's result decides.
  return Find(rowLoad_).Take(fileBytes + kLoadCost);
}

uint32_t CForeignLoads::Begin(const std::string& saveName, uint64_t limit, uint64_t inputs,
                              int64_t pixelLimit) {
  const uint32_t load = static_cast<uint32_t>(loads_.size() + 1);
  if (const CForeignLoadWork* earlier = LoadsInARow(inputs)) {
    loads_.push_back(std::make_unique<CForeignLoadWork>(saveName, load, *earlier));
  } else {
    loads_.push_back(std::make_unique<CForeignLoadWork>(saveName, load, limit, pixelLimit));
  }
  rowLoad_ = load;
  rowInputs_ = inputs;
  return load;
}

}  // namespace velmora
