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

// True when the file `name` (taken in the current folder) holds something other than a
// save file, which no save may replace: a file that is not empty and does not begin
// with the magic. An empty file, or one cut short within the magic, is a save that was
// never finished. Nothing there, or a folder, holds nothing of the kind.
bool HoldsOtherThanASave(const std::string& name);

}  // namespace velmora
