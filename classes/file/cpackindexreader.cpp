#include "classes/file/cpackindexreader.h"

#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

// Head of a "pf0" record: a NUL-terminated name field, then offset and size.
constexpr uint32_t kFlatNameLength = 260;
constexpr uint32_t kFlatRecordLength = kFlatNameLength + 8;
// Magic, then a 4-byte count or length.
constexpr uint32_t kHeadLength = 3 + 4;
// An executable keeps the archive's start in a reserved field of its DOS header.
constexpr int64_t kExecutableStartField = 28;

// "pf3" indexes are stored XORed with this table, repeated from the index's first byte.
// Archives in the field depend on every byte of it.
constexpr uint8_t kIndexScramble[20] = {0xCB, 0xC0, 0xED, 0xB2, 0x46, 0x05, 0x7E, 0xCF, 0xE1, 0x0F,
                                        0x28, 0xFA, 0xFD, 0x74, 0x52, 0x42, 0x3E, 0x41, 0xC0, 0xA4};

uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

CPackIndexReader::CPackIndexReader(CFile& file, const std::string& name) : file_(file), name_(name) {
  fileSize_ = file_.GetSize();
  if (fileSize_ < 0) fileSize_ = 0;
}

bool CPackIndexReader::Read(CPackFile::EntryTable& table) {
  uint32_t start = 0;
  std::string magic;
  if (FindStart(start, magic)) return true;
  if (magic == "pf0") return ReadFlatIndex(start, table);
  if (magic == "pf1" || magic == "pf2" || magic == "pf3") return ReadSerializedIndex(magic[2], start, table);
  return true;
}

bool CPackIndexReader::ReadAt(int64_t position, void* buffer, uint32_t count) {
  if (position < 0 || position > fileSize_ || count > fileSize_ - position) return true;
  if (file_.Seek(static_cast<int32_t>(position), SEEK_SET) != 0) return true;
  return file_.Read(buffer, count) != count;
}

bool CPackIndexReader::ReadUInt32At(int64_t position, uint32_t& value) {
  uint8_t bytes[4];
  if (ReadAt(position, bytes, sizeof bytes)) return true;
  value = LittleEndian32(bytes);
  return false;
}

bool CPackIndexReader::FindStart(uint32_t& start, std::string& magic) {
  char head[3];
  if (ReadAt(0, head, sizeof head)) return true;
  start = 0;
  if (head[0] == 'M' && head[1] == 'Z') {
    if (ReadUInt32At(kExecutableStartField, start)) return true;
    if (start == 0 && ReadUInt32At(fileSize_ - 4, start)) return true;
    if (ReadAt(start, head, sizeof head)) return true;
  } else if (head[0] == '\x7F' && head[1] == 'E' && head[2] == 'L') {
    // Our own program file is an ELF executable: its header has no spare field, so
    // an archive appended to it names its start in the last four bytes.
    if (ReadUInt32At(fileSize_ - 4, start)) return true;
    if (ReadAt(start, head, sizeof head)) return true;
  }
  magic.assign(head, sizeof head);
  return false;
}

bool CPackIndexReader::ReadFlatIndex(uint32_t start, CPackFile::EntryTable& table) {
  uint32_t count = 0;
  if (ReadUInt32At(int64_t{start} + 3, count)) return true;
  // The count is never used to reserve anything: records are read one by one until
  // the count is reached or the file ends.
  int64_t position = int64_t{start} + kHeadLength;
  uint8_t record[kFlatRecordLength];
  for (uint32_t i = 0; i < count; ++i, position += kFlatRecordLength) {
    if (ReadAt(position, record, sizeof record)) return true;
    const char* nameField = reinterpret_cast<const char*>(record);
    std::string entryName(nameField, strnlen(nameField, kFlatNameLength));
    AddEntry(table, entryName, int64_t{start} + LittleEndian32(record + kFlatNameLength),
             LittleEndian32(record + kFlatNameLength + 4));
  }
  return false;
}

bool CPackIndexReader::ReadSerializedIndex(char kind, uint32_t start, CPackFile::EntryTable& table) {
  uint32_t length = 0;
  if (ReadUInt32At(int64_t{start} + 3, length)) return true;
  const int64_t indexStart = int64_t{start} + kHeadLength;
  // The length is held against the file before any buffer is made for it.
  if (length > fileSize_ - indexStart) return true;
  std::vector<uint8_t> index(length);
  if (length != 0 && ReadAt(indexStart, index.data(), length)) return true;
  if (kind == '3') {
    for (size_t i = 0; i < index.size(); ++i) index[i] ^= kIndexScramble[i % sizeof kIndexScramble];
  }

  CSerializer serializer;
  serializer.SetData(index.data(), length);
  if (kind == '1') {
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> entries;
    serializer.Read(entries, 0);
    for (const auto& [entryName, place] : entries) AddEntry(table, entryName, place.first, place.second);
  } else {
    // The archive name stored with each entry is not used: the entry lies in this file.
    CPackFile::EntryTable entries;
    serializer.Read(entries, 0);
    for (const auto& [entryName, header] : entries) AddEntry(table, entryName, header.offset, header.size);
  }
  return false;
}

void CPackIndexReader::AddEntry(CPackFile::EntryTable& table, const std::string& entryName, int64_t offset,
                                int64_t size) {
  if (offset < 0 || size < 0 || offset > fileSize_ || size > fileSize_ - offset) return;
  table[entryName] = CPackFile::CHeader(name_, static_cast<int32_t>(offset), static_cast<int32_t>(size));
}

}  // namespace velmora
