// Writes pack archives for tests. The engine only reads archives; this writer lays
// them out byte by byte from the format description, independently of the engine's
// reader and serializer, so that a fault on either side shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

enum class PackFormat { kPf0, kPf1, kPf2, kPf3 };

struct PackEntry {
  std::string name;  // "\" between folders
  std::string data;
};

// An archive holding `entries`: the head and the index, then every entry's bytes in
// order. `start` is where the archive will stand in its file: "pf0" offsets count
// from the archive's first byte, the others from the file's.
std::string BuildPack(PackFormat format, const std::vector<PackEntry>& entries, uint32_t start = 0);

// Where an executable keeps the position of an archive appended to it.
enum class StartField { kDosHeader, kLastFourBytes };

// An executable-like file: an "MZ" header and some code, the archive appended, and
// the archive's start in the chosen field.
std::string BuildExecutableWithPack(PackFormat format, const std::vector<PackEntry>& entries,
                                    StartField where);

// The 4-byte little-endian form of a value, for patching archives in tests.
std::string LittleEndian32(uint32_t value);

// Where the 4-byte count ("pf0") or index length (the others) of an archive stands.
constexpr uint32_t kPackCountOffset = 3;

}  // namespace velmora::test
