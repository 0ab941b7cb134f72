#include "engine/compiler/cscriptblocks.h"

#include <algorithm>
#include <new>

namespace velmora {
namespace {

// Blocks per chunk: the first chunk's, and the most any chunk takes (64 KiB of blocks,
// under the size malloc would map for itself).
constexpr size_t kFirstChunkBlocks = 16;
constexpr size_t kLargestChunkBlocks = 65536 / sizeof(CScriptBlock);

}  // namespace

void CScriptBlocks::AddChunk() {
  const size_t blocks =
      std::min(kFirstChunkBlocks << std::min<size_t>(chunks_.size(), 16), kLargestChunkBlocks);
  chunks_.reserve(chunks_.size() + 1);
  void* chunk = ::operator new(blocks * sizeof(CScriptBlock));
  chunks_.push_back(chunk);
  chunkNext_ = static_cast<CScriptBlock*>(chunk);
  chunkRoom_ = blocks;
}

void CScriptBlocks::clear() {
  for (CScriptBlock* block : blocks_) block->~CScriptBlock();
  blocks_.clear();
  for (void* chunk : chunks_) ::operator delete(chunk);
  chunks_.clear();
  chunkNext_ = nullptr;
  chunkRoom_ = 0;
}

}  // namespace velmora
