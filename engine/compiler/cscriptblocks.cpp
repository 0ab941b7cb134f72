#include "engine/compiler/cscriptblocks.h"

#include <algorithm>
#include <new>

namespace velmora {
namespace {

// Blocks per chunk: the first chunk's, and the most any chunk takes (64 KiB of blocks,
// under the size malloc would map for itself). Parameters come in chunks of the same
// size.
constexpr size_t kFirstChunkBlocks = 16;
constexpr size_t kChunkBytes = 65536;
constexpr size_t kLargestChunkBlocks = kChunkBytes / sizeof(CScriptBlock);
constexpr size_t kParamChunkEntries = kChunkBytes / sizeof(CScriptParams::value_type);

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

CScriptParams::value_type* CScriptBlocks::TakeParamStorage(size_t count) {
  if (count > paramRoom_) {
    // A chunk of its own for a tag with very many parameters; the rest of the current
    // chunk stays for the next ones.
    const size_t entries = std::max(count, kParamChunkEntries);
    paramChunks_.reserve(paramChunks_.size() + 1);
    void* chunk = ::operator new(entries * sizeof(CScriptParams::value_type));
    paramChunks_.push_back(chunk);
    auto* storage = static_cast<CScriptParams::value_type*>(chunk);
    if (entries == count) return storage;
    paramNext_ = storage;
    paramRoom_ = entries;
  }
  CScriptParams::value_type* storage = paramNext_;
  paramNext_ += count;
  paramRoom_ -= count;
  return storage;
}

void CScriptBlocks::SetParams(CScriptBlock& block, CScriptParams& params, size_t extra) {
  if (params.InGivenStorage()) {
    block.params.TakeWithStorage(params);
    return;
  }
  const size_t room = params.size() + extra;
  if (room > 1) block.params.UseStorage(TakeParamStorage(room), room);
  // Entry by entry, even into the block's own place: `params` keeps its storage for
  // the next tag.
  for (auto& [key, value] : params) block.params.AppendInOrder(std::move(key), std::move(value));
  params.clear();
}

void CScriptBlocks::clear() {
  for (CScriptBlock* block : blocks_) block->~CScriptBlock();
  blocks_.clear();
  for (void* chunk : chunks_) ::operator delete(chunk);
  chunks_.clear();
  chunkNext_ = nullptr;
  chunkRoom_ = 0;
  for (void* chunk : paramChunks_) ::operator delete(chunk);
  paramChunks_.clear();
  paramNext_ = nullptr;
  paramRoom_ = 0;
}

}  // namespace velmora
