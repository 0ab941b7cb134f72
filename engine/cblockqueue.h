// The blocks a script cursor runs before the next block of its file, front first.
//
// The engine queues a few at a time (a page break, an event's handler), but Lua can
// queue any number, and the whole queue may run within one frame: taking the front
// costs the same however long the queue is. Blocks taken stay behind the read
// position, moved from, until the queue runs empty and forgets them all at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/cscriptblock.h"

namespace velmora {

class CBlockQueue {
 public:
  bool empty() const { return head_ == blocks_.size(); }
  size_t size() const { return blocks_.size() - head_; }
  const CScriptBlock& front() const { return blocks_[head_]; }
  const CScriptBlock& operator[](size_t index) const { return blocks_[head_ + index]; }
  std::vector<CScriptBlock>::const_iterator begin() const { return blocks_.begin() + Offset(); }
  std::vector<CScriptBlock>::const_iterator end() const { return blocks_.end(); }

  void push_back(CScriptBlock block) { blocks_.push_back(std::move(block)); }
  template <typename... Args>
  void emplace_back(Args&&... args) {
    blocks_.emplace_back(std::forward<Args>(args)...);
  }
  // Keeps the storage: jumps and calls empty the queue on nearly every pass of a loop.
  void clear() {
    blocks_.clear();
    head_ = 0;
  }

  // The front block, taken out of the queue.
  CScriptBlock TakeFront() {
    CScriptBlock block = std::move(blocks_[head_++]);
    if (empty()) clear();
    return block;
  }

  // Drops every block for which `drop` is true, keeping the others in order.
  template <typename Predicate>
  void RemoveIf(Predicate drop) {
    blocks_.erase(std::remove_if(blocks_.begin() + Offset(), blocks_.end(), drop), blocks_.end());
    if (empty()) clear();
  }

  // Keeps, in order, the blocks for which `keep` is true; unlike RemoveIf's predicate,
  // `keep` may change the blocks it keeps.
  template <typename Keep>
  void KeepIf(Keep keep) {
    auto kept = blocks_.begin() + Offset();
    for (auto block = kept; block != blocks_.end(); ++block) {
      if (!keep(*block)) continue;
      if (kept != block) *kept = std::move(*block);
      ++kept;
    }
    blocks_.erase(kept, blocks_.end());
    if (empty()) clear();
  }

  // The blocks still queued, as the save data holds them.
  std::vector<CScriptBlock> ToVector() const { return std::vector<CScriptBlock>(begin(), end()); }
  // Becomes exactly `blocks`.
  void Assign(std::vector<CScriptBlock>&& blocks) {
    blocks_ = std::move(blocks);
    head_ = 0;
  }

  bool operator==(const CBlockQueue& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  std::ptrdiff_t Offset() const { return static_cast<std::ptrdiff_t>(head_); }

  // The blocks from head_ on are queued; those before it were taken.
  std::vector<CScriptBlock> blocks_;
  size_t head_ = 0;
};

}  // namespace velmora
