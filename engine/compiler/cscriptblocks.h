// The compiled blocks of one script file, in order.
//
// A large scenario compiles to hundreds of thousands of blocks that all live as long as
// the script, so they are built in place in large chunks rather than with an allocation
// each, and freed chunk by chunk. The list holds their addresses: a block never moves
// while the list grows (the compiler keeps filling in blocks it made earlier), and
// `blocks[i]->command` reads as it would in a list of owned pointers. The blocks'
// parameter arrays may live in the list's chunks too (ParamRoom).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/cscriptblock.h"

namespace velmora {

class CScriptBlocks {
 public:
  using value_type = CScriptBlock*;
  using iterator = std::vector<CScriptBlock*>::iterator;
  using const_iterator = std::vector<CScriptBlock*>::const_iterator;

  CScriptBlocks() = default;
  CScriptBlocks(const CScriptBlocks&) = delete;
  CScriptBlocks& operator=(const CScriptBlocks&) = delete;
  CScriptBlocks(CScriptBlocks&& other) noexcept { swap(other); }
  CScriptBlocks& operator=(CScriptBlocks&& other) noexcept {
    CScriptBlocks taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CScriptBlocks() { clear(); }

  size_t size() const { return blocks_.size(); }
  bool empty() const { return blocks_.empty(); }
  CScriptBlock* operator[](size_t index) const { return blocks_[index]; }
  CScriptBlock* back() const { return blocks_.back(); }
  iterator begin() { return blocks_.begin(); }
  iterator end() { return blocks_.end(); }
  const_iterator begin() const { return blocks_.begin(); }
  const_iterator end() const { return blocks_.end(); }

  // Builds a block at the end of the list from `args`, as CScriptBlock's constructors
  // take them.
  template <typename... Args>
  CScriptBlock& emplace_back(Args&&... args) {
    if (chunkRoom_ == 0) AddChunk();
    // Listed first: a list that cannot grow then leaves no block built and unlisted.
    blocks_.push_back(chunkNext_);
    try {
      new (chunkNext_) CScriptBlock(std::forward<Args>(args)...);
    } catch (...) {
      blocks_.pop_back();
      throw;
    }
    --chunkRoom_;
    return *chunkNext_++;
  }

  // Appends what `block` holds, as in a list of owned blocks.
  void push_back(std::unique_ptr<CScriptBlock> block) { emplace_back(*block); }

  // Room for `count` parameters of a block of this list, freed with the list, to be
  // lent to the block's parameters (CScriptParams::UseStorage): a scenario's parameter
  // arrays then take a few chunks instead of an allocation each.
  CScriptParams::value_type* ParamRoom(size_t count);

  // Room for `count` blocks in the list of addresses.
  void reserve(size_t count) { blocks_.reserve(count); }
  void clear();
  void swap(CScriptBlocks& other) noexcept {
    blocks_.swap(other.blocks_);
    chunks_.swap(other.chunks_);
    std::swap(chunkNext_, other.chunkNext_);
    std::swap(chunkRoom_, other.chunkRoom_);
    std::swap(blockChunks_, other.blockChunks_);
    std::swap(paramNext_, other.paramNext_);
    std::swap(paramRoom_, other.paramRoom_);
    std::swap(paramChunks_, other.paramChunks_);
  }

 private:
  // Starts a new chunk, larger than the last up to a limit: a small script takes
  // little, a large one few chunks that malloc still serves from its heap.
  void AddChunk();

  std::vector<CScriptBlock*> blocks_;
  // The raw storage of the chunks, in order; every block of `blocks_` lies in one, every
  // parameter array ParamRoom lent in one too.
  std::vector<void*> chunks_;
  // Where the next block of the last chunk goes, how many more fit there, and how many
  // chunks of blocks there are.
  CScriptBlock* chunkNext_ = nullptr;
  size_t chunkRoom_ = 0;
  size_t blockChunks_ = 0;
  // The same for parameters, and how many chunks of them there are.
  CScriptParams::value_type* paramNext_ = nullptr;
  size_t paramRoom_ = 0;
  size_t paramChunks_ = 0;
};

}  // namespace velmora
