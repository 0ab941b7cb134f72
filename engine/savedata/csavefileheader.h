// The eight bytes in front of every save file: the magic "BOW", the kind byte ('S'
// slot saves and autosave.dat, 'G' saveg.dat, 'X' system.dat) and the version as a
// little-endian 32-bit integer. The tagged-field archive follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

class CSaveFileHeader {
 public:
  static constexpr size_t kSize = 8;
  static constexpr int32_t kVersion = 1000;

  CSaveFileHeader() = default;
  explicit CSaveFileHeader(char kind) : kind(kind) {}

  // Reads the header at the front of `data`. True when there is none that this engine
  // reads: fewer than eight bytes, another magic, or a version outside 1000..1099
  // (a later minor version keeps the layout; another major one does not).
  bool Parse(const uint8_t* data, size_t size);
  // Appends the eight header bytes to `out`.
  void AppendTo(std::string& out) const;

  char kind = 'S';
  int32_t version = kVersion;
};

}  // namespace velmora
