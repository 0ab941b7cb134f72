#include "engine/compiler/cscriptblocks.h"

#include <algorithm>
#include <new>

namespace velmora {
namespace {

// Blocks per chunk: the first chunk's, and the most any chunk takes (64 KiB of blocks,
// under the size malloc would map for itself).
constexpr size_t kFirstChunkBlocks = 16;
constexpr size_t kLargestChunkBlocks = 65536 / sizeof(CScriptBlock);
// Parameters per chunk, alike.
constexpr size_t kFirstChunkParams = 16;
constexpr size_t kLargestChunkParams = 65536 / sizeof(CScriptParams::value_type);

// A new chunk, listed: the list grows first, so that a chunk is never left unlisted.
void* Allocate(std::vector<void*>& chunks, size_t bytes) {
  if (chunks.size() == chunks.capacity()) chunks.reserve(chunks.size() * 2 + 8);
  void* chunk = ::operator new(bytes);
  chunks.push_back(chunk);
  return chunk;
}

}  // namespace

void CScriptBlocks::AddChunk() {
  const size_t blocks =
      std::min(kFirstChunkBlocks << std::min<size_t>(blockChunks_, 16), kLargestChunkBlocks);
  chunkNext_ = static_cast<CScriptBlock*>(Allocate(chunks_, blocks * sizeof(CScriptBlock)));
  chunkRoom_ = blocks;
  ++blockChunks_;
}

CScriptParams::value_type* CScriptBlocks::ParamRoom(size_t count) {
  using Param = CScriptParams::value_type;
  if (count > paramRoom_) {
    const size_t params =
        std::min(kFirstChunkParams << std::min<size_t>(paramChunks_, 16), kLargestChunkParams);
    // A longer list than a chunk holds gets room of its own; the chunk being filled goes on.
    if (count > params) return static_cast<Param*>(Allocate(chunks_, count * sizeof(Param)));
    paramNext_ = static_cast<Param*>(Allocate(chunks_, params * sizeof(Param)));
    paramRoom_ = params;
    ++paramChunks_;
  }
  Param* room = paramNext_;
  paramNext_ += count;
  paramRoom_ -= count;
  return room;
}

void CScriptBlocks::clear() {
  for (CScriptBlock* block : blocks_) block->~CScriptBlock();
  blocks_.clear();
  for (void* chunk : chunks_) ::operator delete(chunk);
  chunks_.clear();
  chunkNext_ = nullptr;
  chunkRoom_ = 0;
  blockChunks_ = 0;
  paramNext_ = nullptr;
  paramRoom_ = 0;
  paramChunks_ = 0;
}

}  // namespace velmora
