/*
 * Makes and checks a slot-save mark by reading the archive's id table directly. The table is a
 * little-endian count, then that many 8-byte entries, each an id and an offset from the archive's
 * first byte. Each offset points at a 4-byte length followed by the field's bytes. WithMarkField
 * adds a zeroed mark field when the table lacks one, and MarkPlace finds the mark's bytes.
 * MarkAsOwn and CarriesMark compute an HMAC-SHA-256 over header and archive with those bytes taken
 * as zeros, then write it there or compare it with what is there.
 */
#include "tests/fuzz/own_save_mark.h"

#include <cstdint>

#include "classes/crypto/hmacsha256.h"

namespace velmora::fuzz {
namespace {

// Little-endian: the byte at `at` is the lowest. Callers check that the four bytes lie inside
// `bytes`.
uint32_t ReadUint32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

void AppendUint32(std::string& bytes, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WithMarkField(const std::string& archive) {
  if (archive.size() < 4) return archive;
  const uint32_t count = ReadUint32(archive, 0);
  // Rejects a count whose table would run past the end; dividing rather than multiplying keeps a
  // huge count from overflowing.
  if (count > (archive.size() - 4) / 8) return archive;
  for (uint32_t i = 0; i < count; ++i)
    if (static_cast<int32_t>(ReadUint32(archive, 4 + size_t{i} * 8)) == CSaveMark::kField) return archive;
  // The id table grows by one entry: every offset (counted from the archive's first
  // byte) moves by its size, and the mark's value goes at the end.
  constexpr uint32_t kEntry = 8;
  std::string marked;
  AppendUint32(marked, count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 4 + size_t{i} * kEntry;
    AppendUint32(marked, ReadUint32(archive, entry));
    AppendUint32(marked, ReadUint32(archive, entry + 4) + kEntry);
  }
  AppendUint32(marked, static_cast<uint32_t>(CSaveMark::kField));
  // Example: a 20-byte archive with one entry gets a 20-byte table, then its old 8 data bytes. The
  // old entry's offset grows by 8, and the new entry points at 20 + 8 = 28, where the appended
  // length lands.
  AppendUint32(marked, static_cast<uint32_t>(archive.size() + kEntry));
  marked.append(archive, 4 + size_t{count} * kEntry, std::string::npos);
  AppendUint32(marked, static_cast<uint32_t>(CSaveMark::kSize));
  marked.append(CSaveMark::kSize, '\0');
  return marked;
}

size_t MarkPlace(const std::string& archive) {
  if (archive.size() < 4) return kNoMark;
  const uint32_t count = ReadUint32(archive, 0);
  if (count > (archive.size() - 4) / 8) return kNoMark;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 4 + size_t{i} * 8;
    if (static_cast<int32_t>(ReadUint32(archive, entry)) != CSaveMark::kField) continue;
    const size_t offset = ReadUint32(archive, entry + 4);
    // Only the first entry with the mark's id counts. If its offset leaves no room for the length
    // and the mark, or the length is not the mark's size, there is no mark, even when a later
    // entry would fit.
    if (offset > archive.size() || archive.size() - offset < 4 + CSaveMark::kSize ||
        ReadUint32(archive, offset) != CSaveMark::kSize)
      return kNoMark;
    // Points past the 4-byte length, at the mark's own bytes.
    return offset + 4;
  }
  return kNoMark;
}

namespace {

Sha256Digest Signature(const std::string& key, const std::string& header, const std::string& archive,
                       size_t markAt) {
  CHmacSha256 mac(key);
  mac.Add(header.data(), header.size());
  mac.Add(archive.data(), markAt);
  // The mark's bytes are hashed as zeros, so the digest is the same before and after it is
  // written. This lets one function both sign and check.
  mac.AddZeros(CSaveMark::kSize);
  mac.Add(archive.data() + markAt + CSaveMark::kSize, archive.size() - markAt - CSaveMark::kSize);
  return mac.Finish();
}

}  // namespace

std::string MarkAsOwn(const std::string& key, const std::string& header, const std::string& archive) {
  const std::string withField = WithMarkField(archive);
  const size_t markAt = MarkPlace(withField);
  // When no mark can be placed, the original archive comes back without the added field.
  if (markAt == kNoMark) return header + archive;
  const Sha256Digest digest = Signature(key, header, withField, markAt);
  std::string file = header + withField;
  // MarkPlace counts from the archive's start, so the header's length is added to reach the mark
  // in the file.
  file.replace(header.size() + markAt, digest.size(), reinterpret_cast<const char*>(digest.data()),
               digest.size());
  return file;
}

bool CarriesMark(const std::string& key, const std::string& file, size_t headerSize) {
  // A file shorter than its header has no archive to hold a mark.
  if (file.size() < headerSize) return false;
  const std::string header = file.substr(0, headerSize), archive = file.substr(headerSize);
  const size_t markAt = MarkPlace(archive);
  if (markAt == kNoMark) return false;
  const Sha256Digest digest = Signature(key, header, archive, markAt);
  // MarkPlace has already checked that the mark's bytes lie inside the archive.
  return archive.compare(markAt, digest.size(), reinterpret_cast<const char*>(digest.data()),
                         digest.size()) == 0;
}

}  // namespace velmora::fuzz
