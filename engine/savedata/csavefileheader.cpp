/*
 * Reads and writes the eight-byte save header, and tells whether a file already on disk may be
 * overwritten by a save. Parse and AppendTo share one layout: three magic bytes, the kind at
 * offset 3, then the version in bytes 4 to 7, least significant first.
 */
#include "engine/savedata/csavefileheader.h"

#include <cstring>

#include "platform/file/native_file.h"

namespace velmora {
namespace {

constexpr char kMagic[3] = {'B', 'O', 'W'};

}  // namespace

bool CSaveFileHeader::Parse(const uint8_t* data, size_t size) {
  if (!data || size < kSize) return true;
  if (std::memcmp(data, kMagic, sizeof(kMagic)) != 0) return true;
  // Built byte by byte so the result does not depend on the host's byte order: bytes E8 03 00 00
  // (hex) give 1000.
  const uint32_t raw = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                       static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
  const int32_t readVersion = static_cast<int32_t>(raw);
  // Integer division compares major versions only: 1099 / 100 and 1000 / 100 are both 10 and pass,
  // while 1100 gives 11 and is refused.
  if (readVersion / 100 != kVersion / 100) return true;
  // Members change only after every check passed, so a refused header leaves kind and version as
  // they were.
  kind = static_cast<char>(data[3]);
  version = readVersion;
  return false;
}

void CSaveFileHeader::AppendTo(std::string& out) const {
  out.append(kMagic, sizeof(kMagic));
  out.push_back(kind);
  const uint32_t raw = static_cast<uint32_t>(version);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((raw >> shift) & 0xFF));
}

bool HoldsOtherThanASave(const std::string& name) {
  const platform::FileInfo info = platform::GetFileInfo(name);
  if (!info.exists || info.isDirectory || info.size == 0) return false;
  std::string head;
  // A file that cannot be read cannot be told to be a save.
  if (!platform::ReadFileHead(name, sizeof kMagic, &head)) return true;
  // Only the bytes actually read are compared, so a file cut short inside the magic still counts
  // as a save.
  return head.empty() || std::memcmp(head.data(), kMagic, head.size()) != 0;
}

}  // namespace velmora
