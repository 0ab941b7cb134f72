/*
 * Keeps one budget record for each load from elsewhere and decides, until the player's next input,
 * whether further loads may go on. Begin records a load and either gives it a fresh budget or
 * shares the row's earlier one. TakeLoad and TakeContent weigh a later load's predicted cost
 * against that shared budget and spend it when it cannot fit, while TakeLoadFromElsewhere counts
 * the row's loads up to kMostLoadsInARow. rowLoad_ and rowInputs_ together mark the current row,
 * and a changed input count or a reset to 0 ends it.
 */
#include "engine/savedata/foreign/foreignloads.h"

#include "classes/serialize/cserializer.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/stagedgamestate.h"

namespace velmora {

CForeignLoadWork* CForeignLoads::LoadsInARow(uint64_t inputs) const {
  // A row holds only while the input count is the one Begin recorded; rowLoad_ is a number from 1,
  // so 0 means no row.
  if (rowLoad_ == 0 || inputs != rowInputs_) return nullptr;
  return loads_[rowLoad_ - 1].get();
}

bool CForeignLoads::TakeLoad(uint64_t fileBytes, uint64_t inputs) {
  if (!LoadsInARow(inputs)) {
    // With no row, the load is taken whatever it costs, and the cleared row makes the next Begin
    // give it a budget of its own.
    rowLoad_ = 0;
    return true;
  }
  return TakeContent(ReadingCost(fileBytes), inputs);
}

bool CForeignLoads::TakeContent(uint64_t cost, uint64_t inputs) {
  CForeignLoadWork* row = LoadsInARow(inputs);
  // Fits divides by kWorkPerNanosecond: the bare kLoadCost of 8,388,608 bytes is checked as
  // 262,144 ns against what is left.
  if (!row || row->Fits(cost)) return true;
  // The tally is shared, so spending it also refuses every later load and block weighed against
  // this row's budget.
  row->Spend();
  return false;
}

bool CForeignLoads::TakeLoadFromElsewhere(uint64_t inputs) {
  if (!LoadsInARow(inputs)) return true;
  // The count excludes the row's first load: once 16 more have been taken, the next one is
  // refused.
  if (rowFromElsewhere_ >= kMostLoadsInARow) {
    rowPastMost_ = true;
    return false;
  }
  ++rowFromElsewhere_;
  return true;
}

bool CForeignLoads::TellPastMostLoads() {
  if (!rowPastMost_ || rowPastMostTold_) return false;
  rowPastMostTold_ = true;
  return true;
}

uint64_t CForeignLoads::LoadCostOf(const uint8_t* file, size_t bytes) {
  uint64_t content = 0;
  // A file no larger than the header has no archive, so only its reading is charged.
  if (bytes > CSaveFileHeader::kSize) {
    CSerializer archive;
    archive.SetData(file + CSaveFileHeader::kSize, static_cast<uint32_t>(bytes - CSaveFileHeader::kSize));
    CStagedGameState staged;
    // The state is staged only to measure what reading it made; with no variables staged, an empty
    // CVariables::Size is charged.
    StageGameState(archive, nullptr, staged);
    content = ContentCost(archive.MemoryMade(),
                          staged.variables ? staged.variables->LoadedSize() : CVariables::Size());
  }
  return ReadingCost(bytes) + content;
}

uint32_t CForeignLoads::Begin(const std::string& saveName, uint64_t budget, uint64_t inputs,
                              int64_t pixelLimit) {
  // Numbers start at 1 so that 0 stays free, and Find answers 0 with the spent unknown_ budget.
  const uint32_t load = static_cast<uint32_t>(loads_.size() + 1);
  if (const CForeignLoadWork* earlier = LoadsInARow(inputs)) {
    loads_.push_back(std::make_unique<CForeignLoadWork>(saveName, load, *earlier));
  } else {
    loads_.push_back(std::make_unique<CForeignLoadWork>(saveName, load, budget, pixelLimit));
    // A fresh budget starts a new row, so the row's count and its once-only log flag restart.
    rowFromElsewhere_ = 0;
    rowPastMost_ = false;
    rowPastMostTold_ = false;
  }
  rowLoad_ = load;
  rowInputs_ = inputs;
  clock.Give(loads_.back().get());
  return load;
}

}  // namespace velmora
