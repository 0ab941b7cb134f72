#include "classes/sound/vorbissetupcost.h"

#include <cstring>

namespace velmora {
namespace {

constexpr uint8_t kSetupPacketType = 5;
constexpr uint32_t kBookSync = 0x564342;

// Vorbis packs its fields from the lowest bit of each byte up. A read past the end
// fails the reader for good.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t{size} * 8) {}

  bool Ok() const { return ok_; }
  uint64_t Left() const { return bits_ - position_; }

  // Up to 32 bits.
  uint32_t Read(uint32_t count) {
    if (!Has(count)) return 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i, ++position_)
      value |= uint32_t{(data_[position_ / 8] >> (position_ % 8)) & 1u} << i;
    return value;
  }
  void Skip(uint64_t count) {
    if (Has(count)) position_ += count;
  }

 private:
  bool Has(uint64_t count) {
    if (ok_ && count <= Left()) return true;
    ok_ = false;
    return false;
  }

  const uint8_t* data_;
  uint64_t bits_;
  uint64_t position_ = 0;
  bool ok_ = true;
};

// The bits needed to write `value`: 0 for 0.
uint32_t BitsOf(uint32_t value) {
  uint32_t bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// The greatest r with r^dimensions <= entries: the values per dimension of a lattice
// book. 0 when there is none to tell (no dimensions).
uint64_t LatticeValues(uint32_t entries, uint32_t dimensions) {
  if (dimensions == 0) return 0;
  uint64_t low = 0, high = entries;
  // r^dimensions, stopping once it passes `entries`.
  auto fits = [&](uint64_t r) {
    uint64_t power = 1;
    for (uint32_t i = 0; i < dimensions; ++i) {
      power *= r;
      if (power > entries) return false;
      if (r <= 1) break;
    }
    return true;
  };
  while (low < high) {
    const uint64_t middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// Passes over the codeword lengths of a book of `entries`; false when their form is
// broken.
bool SkipLengths(BitReader& bits, uint32_t entries) {
  if (bits.Read(1) == 0) {
    const bool sparse = bits.Read(1) != 0;
    // A length is 5 bits, and a sparse book flags each entry first.
    if (!sparse) {
      bits.Skip(uint64_t{entries} * 5);
      return bits.Ok();
    }
    for (uint32_t entry = 0; entry < entries && bits.Ok(); ++entry)
      if (bits.Read(1) != 0) bits.Skip(5);
    return bits.Ok();
  }
  // Ordered: runs of entries, each one bit longer than the last.
  uint32_t length = bits.Read(5) + 1;
  for (uint32_t entry = 0; entry < entries && bits.Ok(); ++length) {
    if (length > 32) return false;
    const uint32_t run = bits.Read(BitsOf(entries - entry));
    if (run > entries - entry) return false;
    entry += run;
  }
  return bits.Ok();
}

// Passes over the value table of a book; false when its form is broken.
bool SkipValues(BitReader& bits, uint32_t entries, uint32_t dimensions) {
  const uint32_t lookup = bits.Read(4);
  if (lookup == 0) return bits.Ok();
  if (lookup > 2) return false;
  bits.Skip(32 + 32);
  const uint32_t valueBits = bits.Read(4) + 1;
  bits.Skip(1);
  const uint64_t values =
      lookup == 1 ? LatticeValues(entries, dimensions) : uint64_t{entries} * uint64_t{dimensions};
  if (lookup == 1 && values == 0) return false;
  bits.Skip(values * valueBits);
  return bits.Ok();
}

}  // namespace

VorbisSetupReading ReadVorbisSetupCost(const uint8_t* packet, size_t size, VorbisSetupCost& cost) {
  if (!packet || size < 7 || packet[0] != kSetupPacketType || std::memcmp(packet + 1, "vorbis", 6) != 0)
    return VorbisSetupReading::kUnreadable;
  cost.values += VorbisSetupCost::kValuesPerLink;
  if (!cost.WithinBounds()) return VorbisSetupReading::kTooCostly;
  BitReader bits(packet + 7, size - 7);
  const uint32_t books = bits.Read(8) + 1;
  for (uint32_t book = 0; book < books; ++book) {
    if (bits.Read(24) != kBookSync) return VorbisSetupReading::kUnreadable;
    const uint32_t dimensions = bits.Read(16);
    const uint32_t entries = bits.Read(24);
    if (!bits.Ok()) return VorbisSetupReading::kUnreadable;
    // Judged before the book's lengths are read: they may cost as much as they claim.
    if (entries > cost.largestBookEntries) cost.largestBookEntries = entries;
    cost.values += uint64_t{entries} * (dimensions == 0 ? 1 : dimensions);
    if (!cost.WithinBounds()) return VorbisSetupReading::kTooCostly;
    if (!SkipLengths(bits, entries) || !SkipValues(bits, entries, dimensions))
      return VorbisSetupReading::kUnreadable;
  }
  return VorbisSetupReading::kRead;
}

}  // namespace velmora
