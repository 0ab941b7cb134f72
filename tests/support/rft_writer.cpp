/*
 * Maps character codes to index slots by walking each version's code ranges in order and counts
 * the slots. It then assembles a font file whose 8-byte index entries point at data appended in
 * code order.
 */
#include "tests/support/rft_writer.h"

#include <utility>
#include <vector>

#include "tests/support/pack_writer.h"

namespace velmora::test {
namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

Ranges RangesOf(const std::string& magic, bool utf8Ranges) {
  const Ranges shiftJis = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
  if (magic == "rft0")
    return {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
  if (magic == "rft1" || magic == "rft2") return shiftJis;
  // For rft3, a one-code range holding only code 0 comes first, so the metadata takes slot 0 ahead
  // of either range set.
  if (utf8Ranges) return {{0x0000, 0x0000}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
  Ranges ranges = {{0x0000, 0x0000}};
  ranges.insert(ranges.end(), shiftJis.begin(), shiftJis.end());
  return ranges;
}

}  // namespace

int32_t RftSlot(const std::string& magic, bool utf8Ranges, uint16_t code) {
  int32_t slot = 0;
  for (const auto& [first, last] : RangesOf(magic, utf8Ranges)) {
    // Slots run through the ranges back to back. In rft1, code 0xA1 is slot 94, after the 94 codes
    // from 0x21 to 0x7E; a code in a gap, such as 0x80, gets -1.
    if (code >= first && code <= last) return slot + static_cast<int32_t>(code - first);
    slot += static_cast<int32_t>(last - first + 1);
  }
  return -1;
}

int32_t RftSlotCount(const std::string& magic, bool utf8Ranges) {
  int32_t count = 0;
  for (const auto& [first, last] : RangesOf(magic, utf8Ranges))
    count += static_cast<int32_t>(last - first + 1);
  return count;
}

std::string BuildRft(const RftFont& font) {
  const int32_t slots = RftSlotCount(font.magic, font.utf8Ranges);
  std::string index(static_cast<size_t>(slots) * 8, '\0');
  std::string data;
  // Offsets count from the file's first byte, past a 4-byte magic. For rft1, 13180 slots make a
  // 105440-byte index, so the first entry's bytes start at 105444.
  uint32_t next = 4 + static_cast<uint32_t>(index.size());
  auto place = [&](uint16_t code, const std::string& bytes) {
    const int32_t slot = RftSlot(font.magic, font.utf8Ranges, code);
    // Codes outside every range are dropped; an empty entry keeps offset 0 and size 0.
    if (slot < 0) return;
    index.replace(
        static_cast<size_t>(slot) * 8, 8,
        LittleEndian32(bytes.empty() ? 0 : next) + LittleEndian32(static_cast<uint32_t>(bytes.size())));
    data += bytes;
    next += static_cast<uint32_t>(bytes.size());
  };
  if (font.magic == "rft3") place(0, font.metadata);
  for (const auto& [code, bytes] : font.entries) place(code, bytes);
  return font.magic + index + data;
}

}  // namespace velmora::test
