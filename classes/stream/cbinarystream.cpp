/*
 * Collects written bytes in a list of heap blocks, and reads from a separate contiguous block,
 * flat_: either a copy of all blocks made by GetMemory, or caller memory handed in by SetMemory.
 * Write fills the last block through used_ and free_, and opens a larger one when it is full.
 * CloseLastBlock trims that block so that every block's size is its byte count before blocks are
 * moved or flattened. Write advances position_ past each byte it writes, and reads advance
 * position_ through flat_.
 */
#include "classes/stream/cbinarystream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {
// Small writes would otherwise open a block each.
constexpr uint32_t kMinimumBlockSize = 1024;
}  // namespace

CBinaryStream::CMemoryInfo::CMemoryInfo(uint32_t size) : size(size), data(new uint8_t[size]), owns(true) {}

CBinaryStream::CMemoryInfo::CMemoryInfo() = default;

// The copy leaves owns false, so only the original frees the bytes.
CBinaryStream::CMemoryInfo::CMemoryInfo(const CMemoryInfo& other) : size(other.size), data(other.data) {}

CBinaryStream::CMemoryInfo::CMemoryInfo(const void* data, uint32_t size)
    : size(size), data(static_cast<uint8_t*>(const_cast<void*>(data))) {}

CBinaryStream::CMemoryInfo::CMemoryInfo(const void* data, uint32_t size, bool copy) : size(size) {
  if (copy) {
    this->data = new uint8_t[size];
    if (size != 0) std::memcpy(this->data, data, size);
    owns = true;
  } else {
    this->data = static_cast<uint8_t*>(const_cast<void*>(data));
  }
}

CBinaryStream::CMemoryInfo::~CMemoryInfo() {
  if (owns) delete[] data;
}

CBinaryStream::~CBinaryStream() {
  Clear();
}

void CBinaryStream::OpenBlock(uint32_t atLeast) {
  // Twice the last block, so that the number of blocks stays logarithmic.
  uint64_t size = blocks_.empty() ? 0 : uint64_t{blocks_.back()->size} * 2;
  // For example, after a 1024-byte block, a 5000-byte write opens a block of max(2048, 5000, 1024)
  // = 5000 bytes.
  size = std::max<uint64_t>({size, atLeast, kMinimumBlockSize});
  size = std::min<uint64_t>(size, UINT32_MAX);
  blocks_.push_back(std::make_unique<CMemoryInfo>(static_cast<uint32_t>(size)));
  used_ = 0;
  free_ = static_cast<uint32_t>(size);
}

void CBinaryStream::Write(const void* data, uint32_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (count != 0) {
    // The new block holds at least the remaining count, so each Write opens one block at most.
    if (free_ == 0) OpenBlock(count);
    const uint32_t part = std::min(count, free_);
    std::memcpy(blocks_.back()->data + used_, bytes, part);
    bytes += part;
    count -= part;
    position_ += part;
    used_ += part;
    free_ -= part;
  }
}

bool CBinaryStream::Read(void* out, uint32_t count) {
  const uint8_t* bytes = ReadView(count);
  // True means fewer than count bytes remained, and out was left untouched.
  if (!bytes) return true;
  if (count != 0) std::memcpy(out, bytes, count);
  return false;
}

const uint8_t* CBinaryStream::ReadView(uint32_t count) {
  if (!flat_ || GetRemaining() < count) return nullptr;
  // The clamp keeps the pointer inside the block when count is 0 and the position lies past its
  // end.
  const uint8_t* bytes = flat_->data + std::min(position_, flat_->size);
  position_ += count;
  return bytes;
}

uint32_t CBinaryStream::GetRemaining() const {
  if (!flat_ || position_ >= flat_->size) return 0;
  return flat_->size - position_;
}

void CBinaryStream::CloseLastBlock() {
  // With free_ already 0 the block is already trimmed, or was filled exactly, so there is nothing
  // to cut.
  if (free_ == 0 || blocks_.empty()) return;
  blocks_.back()->size = used_;
  free_ = 0;
}

void CBinaryStream::Append(CBinaryStream& other, bool atFront) {
  if (&other == this || blocks_.empty() || other.blocks_.empty()) return;
  CloseLastBlock();
  other.CloseLastBlock();
  // position_ grows by the moved bytes whether the blocks go to the front or the back.
  for (const auto& block : other.blocks_) position_ += block->size;
  blocks_.splice(atFront ? blocks_.begin() : blocks_.end(), other.blocks_);
  other.Clear();
}

void CBinaryStream::CopyTo(CBinaryStream& target) const {
  for (const auto& block : blocks_) {
    // The last block may still be open: only its used bytes count.
    const uint32_t size = block == blocks_.back() && free_ != 0 ? used_ : block->size;
    target.Write(block->data, size);
  }
}

const CBinaryStream::CMemoryInfo* CBinaryStream::GetMemory() {
  if (blocks_.empty()) return nullptr;
  CloseLastBlock();
  uint64_t total = 0;
  for (const auto& block : blocks_) total += block->size;
  // Writing leaves the position after the written bytes, so a reader of the returned block starts
  // there unless SetPosition moves it.
  if (total == 0) return nullptr;
  flat_.reset();
  flat_ = std::make_unique<CMemoryInfo>(static_cast<uint32_t>(total));
  uint8_t* out = flat_->data;
  for (const auto& block : blocks_) {
    if (block->size != 0) std::memcpy(out, block->data, block->size);
    out += block->size;
  }
  return flat_.get();
}

void CBinaryStream::SetMemory(const void* data, uint32_t count) {
  Clear();
  // The two-argument constructor leaves owns false, so Clear and the destructor never free the
  // caller's bytes.
  flat_ = std::make_unique<CMemoryInfo>(data, count);
}

void CBinaryStream::Clear() {
  blocks_.clear();
  flat_.reset();
  position_ = 0;
  used_ = 0;
  free_ = 0;
}

std::vector<uint32_t> CBinaryStream::GetBlockSizes() const {
  std::vector<uint32_t> sizes;
  for (const auto& block : blocks_) sizes.push_back(block->size);
  return sizes;
}

}  // namespace velmora
