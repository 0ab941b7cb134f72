// Writes pre-rendered font files (.rft) for tests, laid out from the format
// description independently of the engine's reader: the magic, one 8-byte index slot
// per code of the version's ranges, then the entries' bytes in code order.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velmora::test {

struct RftFont {
  std::string magic = "rft1";               // "rft0" to "rft3"
  bool utf8Ranges = false;                  // "rft3" only: the UTF-16 ranges (the metadata should say so)
  std::string metadata;                     // "rft3" only: the INI text of code 0
  std::map<uint16_t, std::string> entries;  // code -> image bytes
};

std::string BuildRft(const RftFont& font);

// The slot of a code in a file of that magic (and, for "rft3", range set); -1 when no
// range holds it.
int32_t RftSlot(const std::string& magic, bool utf8Ranges, uint16_t code);
// How many slots a file of that magic has.
int32_t RftSlotCount(const std::string& magic, bool utf8Ranges);

}  // namespace velmora::test
