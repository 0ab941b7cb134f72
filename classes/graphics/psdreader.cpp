/*
 * Implements the bounded big-endian reader and the PackBits row decoder. Every read passes through
 * Has, which fails the reader for good on a read past the end; Take hands out a sub-reader over a
 * slice.
 */
#include "classes/graphics/psdreader.h"

#include <algorithm>
#include <cstring>

namespace velmora {

// Failing moves position_ to size_, so Left answers 0 and every later read fails too, even one of
// zero bytes, since ok_ is checked first.
bool CPsdReader::Has(uint64_t count) {
  if (ok_ && count <= Left()) return true;
  ok_ = false;
  position_ = size_;
  return false;
}

uint8_t CPsdReader::U8() {
  return Has(1) ? data_[position_++] : 0;
}

uint16_t CPsdReader::U16() {
  if (!Has(2)) return 0;
  const uint8_t* p = data_ + position_;
  position_ += 2;
  // Big-endian: the bytes 0x12 0x34 give 0x1234.
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t CPsdReader::U32() {
  if (!Has(4)) return 0;
  const uint8_t* p = data_ + position_;
  position_ += 4;
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void CPsdReader::Skip(uint64_t count) {
  if (Has(count)) position_ += static_cast<size_t>(count);
}

bool CPsdReader::Tag(const char* tag) {
  if (!Has(4)) return false;
  const bool same = std::memcmp(data_ + position_, tag, 4) == 0;
  position_ += 4;
  return same;
}

CPsdReader CPsdReader::Take(uint64_t count) {
  if (!Has(count)) {
    // Has has already failed this reader; the caller gets a failed default reader over nothing.
    CPsdReader failed;
    failed.ok_ = false;
    return failed;
  }
  CPsdReader part(data_ + position_, static_cast<size_t>(count));
  position_ += static_cast<size_t>(count);
  return part;
}

size_t UnpackBitsRow(const uint8_t* in, size_t count, uint8_t* out, size_t stride, size_t width) {
  size_t read = 0, written = 0;
  while (read < count && written < width) {
    const uint8_t header = in[read++];
    // Below 128, a literal of header + 1 bytes (2 copies three bytes); all of them are read even
    // when the width cuts what is written.
    if (header < 128) {
      const size_t literal = std::min<size_t>(header + 1u, count - read);
      const size_t kept = std::min(literal, width - written);
      for (size_t i = 0; i < kept; ++i) out[(written + i) * stride] = in[read + i];
      read += literal;
      written += kept;
    } else if (header > 128) {
      if (read >= count) break;
      const uint8_t value = in[read++];
      const size_t kept = std::min<size_t>(257u - header, width - written);
      for (size_t i = 0; i < kept; ++i) out[(written + i) * stride] = value;
      written += kept;
    }
  }
  return written;
}

}  // namespace velmora
