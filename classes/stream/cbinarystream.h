// A growable in-memory byte stream.
//
// Writing appends to a chain of blocks that grow geometrically, so bytes once written
// are never moved while writing; whole chains move between streams by pointer. Reading
// works on one contiguous block: the chain flattened once, or memory handed in from
// outside without a copy. A read that would run past the end reads nothing, which the
// serializer relies on to leave unreadable values as they were.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace velmora {

class CBinaryStream {
 public:
  // One block of memory and whether it frees it.
  class CMemoryInfo {
   public:
    // Allocates `size` bytes (contents undefined) and owns them.
    explicit CMemoryInfo(uint32_t size);
    CMemoryInfo();
    // A view of the same bytes; never owning.
    CMemoryInfo(const CMemoryInfo& other);
    // A view of memory owned elsewhere.
    CMemoryInfo(const void* data, uint32_t size);
    // With `copy` an owned copy of the bytes, else a view.
    CMemoryInfo(const void* data, uint32_t size, bool copy);
    virtual ~CMemoryInfo();
    CMemoryInfo& operator=(const CMemoryInfo&) = delete;

    uint32_t size = 0;
    uint8_t* data = nullptr;
    bool owns = false;
  };

  CBinaryStream() = default;
  virtual ~CBinaryStream();
  CBinaryStream(const CBinaryStream&) = delete;
  CBinaryStream& operator=(const CBinaryStream&) = delete;

  void Write(const void* data, uint32_t count);
  // Copies `count` bytes at the position and advances. Reads nothing at all (out and
  // position untouched) when fewer remain; true then.
  bool Read(void* out, uint32_t count);
  // The next `count` bytes of the read block without a copy, advancing past them;
  // null (position untouched) when fewer remain. Valid as long as the read block.
  const uint8_t* ReadView(uint32_t count);
  // Bytes of the read block after the position (0 when there is none).
  uint32_t GetRemaining() const;

  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }

  // Moves every block of `other` to the back (or the front) of this stream without
  // copying; `other` is left empty. Does nothing when either stream has no blocks.
  void Append(CBinaryStream& other, bool atFront);

  // Writes a copy of this stream's written bytes to the end of `target`.
  void CopyTo(CBinaryStream& target) const;

  // The written bytes in one block owned by the stream, valid until the next
  // GetMemory, SetMemory, Clear or the stream's end; null when nothing was written.
  const CMemoryInfo* GetMemory();
  // Reads from `count` bytes at `data` from position 0, without copying them; the
  // caller keeps them alive while the stream reads.
  void SetMemory(const void* data, uint32_t count);
  void Clear();

  // The sizes of the write blocks in order (for diagnostics and tests).
  std::vector<uint32_t> GetBlockSizes() const;

 private:
  void OpenBlock(uint32_t atLeast);
  // Trims the last write block to its used bytes, so the next write opens a new one.
  void CloseLastBlock();

  std::list<std::unique_ptr<CMemoryInfo>> blocks_;
  std::unique_ptr<CMemoryInfo> flat_;
  uint32_t position_ = 0;
  uint32_t used_ = 0;
  uint32_t free_ = 0;
};

}  // namespace velmora
