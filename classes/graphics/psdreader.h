// The pieces of a Photoshop file reader that work on bytes: big-endian numbers read
// within a range that is never left, and PackBits rows bounded by their byte count and
// by the row's width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// Reads from a byte range. A read beyond its end fails the reader: every later read
// answers 0, and Ok stays false.
class CPsdReader {
 public:
  CPsdReader() = default;
  CPsdReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Ok() const { return ok_; }
  size_t Left() const { return size_ - position_; }
  const uint8_t* Here() const { return data_ + position_; }

  uint8_t U8();
  uint16_t U16();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Passes over `count` bytes.
  void Skip(uint64_t count);
  // True when the next four bytes are `tag`; they are passed over either way.
  bool Tag(const char* tag);
  // A reader over the next `count` bytes, which this reader passes over.
  CPsdReader Take(uint64_t count);

 private:
  bool Has(uint64_t count);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool ok_ = true;
};

// Decodes one PackBits row of `count` bytes into at most `width` values, written
// `stride` bytes apart from `out`. A run that would pass the width is cut there; the
// row ends where its bytes run out, also in the middle of a run. Answers the number of
// values written.
size_t UnpackBitsRow(const uint8_t* in, size_t count, uint8_t* out, size_t stride, size_t width);

}  // namespace velmora
