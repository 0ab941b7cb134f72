#include "tests/support/pack_writer.h"

#include <algorithm>

namespace velmora::test {
namespace {

// The engine's "pf3" scramble table, restated here on purpose: archives in the field
// depend on it, so a change on the engine's side must make the tests fail.
const uint8_t kScramble[20] = {0xCB, 0xC0, 0xED, 0xB2, 0x46, 0x05, 0x7E, 0xCF, 0xE1, 0x0F,
                               0x28, 0xFA, 0xFD, 0x74, 0x52, 0x42, 0x3E, 0x41, 0xC0, 0xA4};

constexpr uint32_t kFlatNameLength = 260;
// Where an executable's header keeps an appended archive's start.
constexpr size_t kDosHeaderStartField = 28;
// A DOS header and a little code before the archive.
constexpr size_t kExecutableStubLength = 160;

std::string StringValue(const std::string& text) {
  return LittleEndian32(static_cast<uint32_t>(text.size())) + text;
}

// The header object of "pf2" and "pf3": a nested archive with an empty id table. Its
// stored archive name is one the reader must ignore.
std::string HeaderObject(uint32_t offset, uint32_t size) {
  std::string nested =
      LittleEndian32(0) + StringValue("elsewhere.pfs") + LittleEndian32(offset) + LittleEndian32(size);
  return LittleEndian32(static_cast<uint32_t>(nested.size())) + nested;
}

std::string SerializedIndex(PackFormat format, const std::vector<PackEntry>& entries,
                            const std::vector<uint32_t>& offsets) {
  std::string index = LittleEndian32(0);  // no field ids
  index += LittleEndian32(static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint32_t size = static_cast<uint32_t>(entries[i].data.size());
    index += StringValue(entries[i].name);
    index += format == PackFormat::kPf1 ? LittleEndian32(offsets[i]) + LittleEndian32(size)
                                        : HeaderObject(offsets[i], size);
  }
  if (format == PackFormat::kPf3)
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<char>(index[i] ^ kScramble[i % 20]);
  return index;
}

}  // namespace

std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string BuildPack(PackFormat format, const std::vector<PackEntry>& entries, uint32_t start) {
  std::string data;
  std::vector<uint32_t> relativeOffsets;
  for (const PackEntry& entry : entries) {
    relativeOffsets.push_back(static_cast<uint32_t>(data.size()));
    data += entry.data;
  }

  if (format == PackFormat::kPf0) {
    uint32_t dataStart = static_cast<uint32_t>(7 + entries.size() * (kFlatNameLength + 8));
    std::string pack = "pf0" + LittleEndian32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      std::string name = entries[i].name.substr(0, kFlatNameLength - 1);
      name.resize(kFlatNameLength, '\0');
      pack += name + LittleEndian32(dataStart + relativeOffsets[i]) +
              LittleEndian32(static_cast<uint32_t>(entries[i].data.size()));
    }
    return pack + data;
  }

  // The index's length does not depend on the offset values, so measure it first.
  std::vector<uint32_t> offsets(entries.size(), 0);
  uint32_t dataStart = start + 7 + static_cast<uint32_t>(SerializedIndex(format, entries, offsets).size());
  for (size_t i = 0; i < entries.size(); ++i) offsets[i] = dataStart + relativeOffsets[i];
  std::string index = SerializedIndex(format, entries, offsets);
  const char* magic = format == PackFormat::kPf1 ? "pf1" : format == PackFormat::kPf2 ? "pf2" : "pf3";
  return magic + LittleEndian32(static_cast<uint32_t>(index.size())) + index + data;
}

std::string BuildExecutableWithPack(PackFormat format, const std::vector<PackEntry>& entries,
                                    StartField where) {
  std::string file = "MZ";
  file.resize(kExecutableStubLength, '\x90');
  uint32_t start = static_cast<uint32_t>(file.size());
  std::string field = where == StartField::kDosHeader ? LittleEndian32(start) : LittleEndian32(0);
  std::copy(field.begin(), field.end(), file.begin() + kDosHeaderStartField);
  file += BuildPack(format, entries, start);
  if (where == StartField::kLastFourBytes) file += LittleEndian32(start);
  return file;
}

}  // namespace velmora::test
