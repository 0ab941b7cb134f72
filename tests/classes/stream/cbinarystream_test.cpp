/*
 * Checks CBinaryStream, which writes into a list of blocks and hands out all written bytes as one
 * piece of memory, and its CMemoryInfo, which holds a pointer, a size and whether it owns the
 * bytes. Writes fill the last block and then open a larger one. Append moves another stream's
 * blocks and CopyTo copies them. SetMemory reads from the caller's bytes. Read returns false on
 * success and true when too few bytes remain.
 */
#include "classes/stream/cbinarystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Sizes = std::vector<uint32_t>;

// Null memory becomes the text <null>, which differs from every expected string here. A missing
// buffer then fails the comparison instead of being dereferenced.
std::string Bytes(const CBinaryStream::CMemoryInfo* memory) {
  return memory ? std::string(reinterpret_cast<const char*>(memory->data), memory->size)
                : std::string("<null>");
}

void WriteText(CBinaryStream& stream, const std::string& text) {
  stream.Write(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(CMemoryInfo, OwnsOnlyWhatItAllocatedOrCopied) {
  const char source[] = "abcd";
  CBinaryStream::CMemoryInfo allocated(16);
  EXPECT_TRUE(allocated.owns);
  EXPECT_EQ(allocated.size, 16u);

  CBinaryStream::CMemoryInfo view(source, 4);
  EXPECT_FALSE(view.owns);
  EXPECT_EQ(view.data, reinterpret_cast<const uint8_t*>(source));

  CBinaryStream::CMemoryInfo copy(source, 4, true);
  EXPECT_TRUE(copy.owns);
  EXPECT_NE(copy.data, reinterpret_cast<const uint8_t*>(source));
  EXPECT_EQ(std::memcmp(copy.data, source, 4), 0);

  // A CMemoryInfo built from another one only views its bytes, so only the original owns them.
  CBinaryStream::CMemoryInfo viewOfCopy(copy);
  EXPECT_FALSE(viewOfCopy.owns);
  EXPECT_EQ(viewOfCopy.data, copy.data);
  EXPECT_EQ(viewOfCopy.size, 4u);

  CBinaryStream::CMemoryInfo empty;
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_FALSE(empty.owns);
}

// 1000 writes of 4 bytes fill a 1024-byte block and then a 2048-byte block. The last 928 bytes go
// into a 4096-byte block, each block being twice the one before it.
TEST(CBinaryStream, SmallWritesGrowBlocksGeometrically) {
  CBinaryStream stream;
  for (uint32_t i = 0; i < 1000; ++i) stream.Write(&i, 4);
  EXPECT_EQ(stream.GetBlockSizes(), (Sizes{1024, 2048, 4096}));
  EXPECT_EQ(stream.GetPosition(), 4000u);

  const CBinaryStream::CMemoryInfo* memory = stream.GetMemory();
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->size, 4000u);
  // GetMemory cuts the last block down to the 928 bytes it uses (4000 − 1024 − 2048) but keeps
  // three separate blocks. The memory it returns still holds all 4000 bytes in order.
  EXPECT_EQ(stream.GetBlockSizes(), (Sizes{1024, 2048, 928}));
  for (uint32_t i = 0; i < 1000; ++i) {
    uint32_t value = 0;
    std::memcpy(&value, memory->data + 4 * i, 4);
    ASSERT_EQ(value, i);
  }
}

TEST(CBinaryStream, LargeWritesFillTheLastBlockThenOpenOneOfTheirSize) {
  const std::vector<uint8_t> big(5000, 0x5A);
  CBinaryStream single;
  single.Write(big.data(), 5000);
  // A first write larger than 1024 bytes gets one block of exactly its own size.
  EXPECT_EQ(single.GetBlockSizes(), (Sizes{5000}));

  CBinaryStream split;
  split.Write(big.data(), 1000);
  split.Write(big.data(), 5000);
  // 24 bytes fill the first block; the other 4976 are more than twice 1024.
  EXPECT_EQ(split.GetBlockSizes(), (Sizes{1024, 4976}));
  // The next block doubles the last one, 2 × 4976 = 9952, even for a single byte.
  split.Write(big.data(), 1);
  EXPECT_EQ(split.GetBlockSizes(), (Sizes{1024, 4976, 9952}));
  EXPECT_EQ(split.GetPosition(), 6001u);
}

TEST(CBinaryStream, AppendMovesBlocksToEitherEnd) {
  CBinaryStream data;
  WriteText(data, "data");
  CBinaryStream front;
  WriteText(front, "front");
  // With true, the other stream's bytes go in front; with false, they go behind. Either way the
  // other stream is left empty.
  data.Append(front, true);
  EXPECT_EQ(data.GetPosition(), 9u);
  EXPECT_EQ(front.GetPosition(), 0u);
  EXPECT_EQ(front.GetMemory(), nullptr);

  CBinaryStream back;
  WriteText(back, "back");
  data.Append(back, false);
  EXPECT_EQ(Bytes(data.GetMemory()), "frontdataback");
  EXPECT_EQ(data.GetPosition(), 13u);
  // Both blocks were closed before the move, so writing goes on in a new block.
  WriteText(data, "!");
  EXPECT_EQ(Bytes(data.GetMemory()), "frontdataback!");
}

TEST(CBinaryStream, CopyToAppendsTheWrittenBytesAndKeepsThem) {
  CBinaryStream source;
  const std::string big(3000, 'b');
  WriteText(source, "a");
  WriteText(source, big);
  CBinaryStream target;
  WriteText(target, "<");
  // CopyTo adds the source's bytes after the target's own bytes, so two calls give two copies. The
  // source reads the same afterwards.
  source.CopyTo(target);
  source.CopyTo(target);
  EXPECT_EQ(Bytes(target.GetMemory()), "<a" + big + "a" + big);
  EXPECT_EQ(Bytes(source.GetMemory()), "a" + big);
}

TEST(CBinaryStream, AppendToAnEmptyStreamDoesNothing) {
  CBinaryStream empty;
  CBinaryStream other;
  WriteText(other, "kept");
  // Appending into a stream that has nothing written leaves both streams as they were.
  empty.Append(other, false);
  EXPECT_EQ(empty.GetMemory(), nullptr);
  EXPECT_EQ(Bytes(other.GetMemory()), "kept");

  CBinaryStream nothing;
  other.Append(nothing, true);
  EXPECT_EQ(Bytes(other.GetMemory()), "kept");
  // Appending a stream to itself changes nothing.
  other.Append(other, true);
  EXPECT_EQ(Bytes(other.GetMemory()), "kept");
}

TEST(CBinaryStream, GetMemoryFlattensAgainAfterMoreWrites) {
  CBinaryStream stream;
  // Before any write, GetMemory has nothing to give and returns null.
  EXPECT_EQ(stream.GetMemory(), nullptr);
  WriteText(stream, "ab");
  EXPECT_EQ(Bytes(stream.GetMemory()), "ab");
  WriteText(stream, "cd");
  // A second GetMemory also includes the bytes written after the first call.
  EXPECT_EQ(Bytes(stream.GetMemory()), "abcd");
  stream.Write(nullptr, 0);
  EXPECT_EQ(Bytes(stream.GetMemory()), "abcd");
}

TEST(CBinaryStream, ReadsNothingWhenTooFewBytesRemain) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  CBinaryStream stream;
  stream.SetMemory(bytes, sizeof bytes);
  uint32_t value = 0;
  EXPECT_FALSE(stream.Read(&value, 4));
  // Read copies the bytes as they lie, so 1, 2, 3, 4 read into a uint32_t give 0x04030201 on a
  // little-endian host.
  EXPECT_EQ(value, 0x04030201u);
  EXPECT_EQ(stream.GetRemaining(), 3u);

  value = 0xDEADBEEF;
  // Only 3 bytes remain, so the 4-byte read fails with true and leaves both the value and the
  // position unchanged.
  EXPECT_TRUE(stream.Read(&value, 4));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(stream.GetPosition(), 4u);

  // A position past the end reports nothing remaining, and both Read and ReadView fail there.
  stream.SetPosition(100);
  EXPECT_EQ(stream.GetRemaining(), 0u);
  EXPECT_TRUE(stream.Read(&value, 1));
  EXPECT_EQ(stream.ReadView(1), nullptr);
  stream.SetPosition(5);
  // ReadView returns a pointer into the caller's own bytes rather than a copy. It moves the
  // position past them, 5 + 2 = 7.
  const uint8_t* view = stream.ReadView(2);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, bytes + 5);
  EXPECT_EQ(stream.GetPosition(), 7u);
}

TEST(CBinaryStream, ReadsNothingWithoutAReadBlock) {
  CBinaryStream stream;
  WriteText(stream, "abc");
  uint8_t out = 0;
  // Writing alone makes no read block; a read after GetMemory starts where writing ended.
  EXPECT_TRUE(stream.Read(&out, 1));
  stream.GetMemory();
  EXPECT_TRUE(stream.Read(&out, 1));
  // Moving back to position 1, inside the three written bytes, lets the read succeed with 'b'.
  stream.SetPosition(1);
  EXPECT_FALSE(stream.Read(&out, 1));
  EXPECT_EQ(out, 'b');
}

TEST(CBinaryStream, SetMemoryNeverFreesTheCallersBytes) {
  auto* bytes = new uint8_t[8]{1, 2, 3, 4, 5, 6, 7, 8};
  {
    CBinaryStream stream;
    stream.SetMemory(bytes, 8);
    // Replacing the memory, calling Clear and destroying the stream each let go of the bytes
    // without deleting them.
    stream.SetMemory(bytes, 4);
    stream.Clear();
    stream.SetMemory(bytes, 8);
  }
  // Still ours: a stream that had freed them would make this a double free.
  EXPECT_EQ(bytes[7], 8);
  delete[] bytes;
}

TEST(CBinaryStream, ClearForgetsEverything) {
  CBinaryStream stream;
  WriteText(stream, "abc");
  stream.GetMemory();
  stream.Clear();
  EXPECT_EQ(stream.GetPosition(), 0u);
  EXPECT_TRUE(stream.GetBlockSizes().empty());
  EXPECT_EQ(stream.GetMemory(), nullptr);
  WriteText(stream, "x");
  // After Clear, writing starts over with a 1024-byte first block, just as in a new stream.
  EXPECT_EQ(stream.GetBlockSizes(), (Sizes{1024}));
}

}  // namespace
}  // namespace velmora
