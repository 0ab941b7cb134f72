/*
 * Presents one entry of an rft font file as a file of its own. Opening finds the inner file, reads
 * its magic, maps a character code through the version's code ranges to an index slot, and takes
 * that slot's offset and length. Reading, seeking and telling then work within that entry. Version
 * 3 takes its range set from metadata text in slot 0, cached by path.
 */
#include "classes/graphics/crenderedfontfile.h"

#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "classes/ini/cini.h"

namespace velmora {
namespace {

struct CodeRange {
  uint16_t first;
  uint16_t last;
};

const CodeRange kRanges0[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CodeRange kRanges1[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CodeRange kRanges3ShiftJis[] = {{0x00, 0x00},     {0x21, 0x7E},     {0xA1, 0xDF},
                                      {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CodeRange kRanges3Utf8[] = {{0x00, 0x00}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// The index of 8-byte slots begins right after the 4-byte magic.
constexpr int32_t kIndexStart = 4;
constexpr int32_t kSlotBytes = 8;

// Counts the codes of every earlier range before the one holding the code. With ranges {10,19} and
// {30,39}, code 32 lands in slot 10 + 2 = 12; a code in no range gives -1.
template <size_t N>
int32_t SlotIn(const CodeRange (&ranges)[N], uint16_t code) {
  int32_t before = 0;
  for (const CodeRange& range : ranges) {
    if (code >= range.first && code <= range.last) return before + (code - range.first);
    before += range.last - range.first + 1;
  }
  return -1;
}

// The cast on the top byte keeps a value of 128 or more from being shifted into the sign bit of an
// int.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Whether the UTF-8 ranges apply to an "rft3" file, by the path it was first opened
// under; never refreshed for the life of the process.
std::map<std::string, bool>& CharsetCache() {
  static std::map<std::string, bool> cache;
  return cache;
}

}  // namespace

CRenderedFontFile::CRenderedFontFile(CFileFactory* factory) : factory_(factory) {}

CRenderedFontFile::~CRenderedFontFile() = default;

// Without copyState the clone has no factory and no entry. Otherwise the inner file is cloned but
// dropped when its clone came back closed though the source was open. The entry bounds and path
// follow only when an inner file survives.
CFile* CRenderedFontFile::Clone(bool copyState) {
  if (!copyState) return new CRenderedFontFile(nullptr);
  auto* clone = new CRenderedFontFile(factory_);
  if (inner_) {
    clone->inner_.reset(inner_->Clone(true));
    if (clone->inner_ && !clone->inner_->IsOpen() && inner_->IsOpen()) clone->inner_.reset();
  }
  if (clone->inner_) {
    clone->entryStart_ = entryStart_;
    clone->entrySize_ = entrySize_;
    clone->SetPath(GetPath());
  }
  clone->version_ = version_;
  clone->color32_ = color32_;
  return clone;
}

bool CRenderedFontFile::Open(const char* /*name*/) {
  return true;
}

// True on failure, leaving the entry empty and the path cleared.
bool CRenderedFontFile::Open(const std::string& path, uint16_t code) {
  entryStart_ = 0;
  entrySize_ = 0;
  SetPath("");
  if (OpenEntry(path, code)) {
    entryStart_ = 0;
    entrySize_ = 0;
    return true;
  }
  SetPath(inner_->GetPath());
  return false;
}

bool CRenderedFontFile::OpenEntry(const std::string& path, uint16_t code) {
  if (!factory_) return true;
  inner_.reset(factory_->Create());
  if (!inner_) return true;
  // The inner Open answers true on failure, so this fails only when neither the plain name nor the
  // one with .rft opens.
  if (inner_->Open(path.c_str()) && inner_->Open((path + ".rft").c_str())) return true;
  const int64_t fileSize = inner_->GetSize();
  if (fileSize < kIndexStart) return true;

  char magic[4];
  if (inner_->Seek(0, 0) != 0 || !ReadExactly(magic, sizeof magic)) return true;
  if (std::memcmp(magic, "rft", 3) != 0) return true;
  int32_t slot = -1;
  color32_ = false;
  switch (magic[3]) {
    case '0':
      version_ = VERSION_0;
      slot = FindSlot(VERSION_0, false, code);
      break;
    case '1':
    case '2':
      version_ = VERSION_1;
      color32_ = magic[3] == '2';
      slot = FindSlot(VERSION_1, false, code);
      break;
    // Version 3 needs the charset from slot 0 before the code can be placed.
    case '3': {
      version_ = VERSION_3;
      bool utf8 = false;
      if (ReadUtf8Flag(path, fileSize, utf8)) return true;
      slot = FindSlot(VERSION_3, utf8, code);
      break;
    }
    default:
      return true;
  }
  if (slot < 0) return true;
  int32_t start = 0;
  int32_t size = 0;
  // Leaves the inner file at the entry's first byte, where Tell answers 0.
  if (ReadSlot(slot, fileSize, start, size) || inner_->Seek(start, 0) != 0) return true;
  entryStart_ = start;
  entrySize_ = size;
  return false;
}

bool CRenderedFontFile::ReadUtf8Flag(const std::string& path, int64_t fileSize, bool& utf8) {
  auto cached = CharsetCache().find(path);
  if (cached != CharsetCache().end()) {
    utf8 = cached->second;
    return false;
  }
  int32_t start = 0;
  int32_t size = 0;
  // Slot 0 holds the metadata text; a zero byte is appended so the parser sees a terminated
  // string.
  if (ReadSlot(0, fileSize, start, size) || inner_->Seek(start, 0) != 0) return true;
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  if (size > 0 && !ReadExactly(text.data(), static_cast<uint32_t>(size))) return true;
  CIni metadata;
  metadata.Parse(text.data());
  // Any charset other than UTF-8, or none, selects the Shift-JIS ranges.
  utf8 = metadata.GetString("FONT", "CHARSET") == "UTF-8";
  CharsetCache()[path] = utf8;
  return false;
}

bool CRenderedFontFile::ReadSlot(int32_t slot, int64_t fileSize, int32_t& start, int32_t& size) {
  // Slot 2, for example, sits at 4 + 8 * 2 = 20 and must end by byte 28 of the file.
  const int64_t slotOffset = kIndexStart + static_cast<int64_t>(kSlotBytes) * slot;
  if (slotOffset + kSlotBytes > fileSize) return true;
  unsigned char entry[kSlotBytes];
  if (inner_->Seek(static_cast<int32_t>(slotOffset), 0) != 0 || !ReadExactly(entry, sizeof entry))
    return true;
  const int64_t offset = LittleEndian32(entry);
  const int64_t length = LittleEndian32(entry + 4);
  // Checking the length against the bytes after the offset avoids adding the two.
  if (offset > fileSize || length > fileSize - offset) return true;
  start = static_cast<int32_t>(offset);
  size = static_cast<int32_t>(length);
  return false;
}

bool CRenderedFontFile::ReadExactly(void* buffer, uint32_t count) {
  return inner_->Read(buffer, count) == count;
}

int32_t CRenderedFontFile::FindSlot(int32_t version, bool utf8, uint16_t code) {
  switch (version) {
    case VERSION_0:
      return SlotIn(kRanges0, code);
    case VERSION_1:
      return SlotIn(kRanges1, code);
    case VERSION_3:
      return utf8 ? SlotIn(kRanges3Utf8, code) : SlotIn(kRanges3ShiftJis, code);
    default:
      return -1;
  }
}

// Reads stop at the entry's end: at position 10 of a 16-byte entry at most 6 bytes come back.
// Outside the entry Tell gives -1 and nothing is read.
uint32_t CRenderedFontFile::Read(void* buffer, uint32_t count) {
  const int32_t position = Tell();
  if (position < 0 || !buffer) return 0;
  const uint32_t left = static_cast<uint32_t>(entrySize_ - position);
  return inner_->Read(buffer, count < left ? count : left);
}

// Origins 0 and 2 count from the entry's start and end, 1 from the inner file's position, and any
// other origin takes the offset as absolute. A relative target outside the entry answers 0 without
// moving.
int32_t CRenderedFontFile::Seek(int32_t offset, int32_t origin) {
  if (!inner_) return -1;
  int64_t target = 0;
  switch (origin) {
    case 0:
      target = static_cast<int64_t>(entryStart_) + offset;
      break;
    case 2:
      target = static_cast<int64_t>(entryStart_) + entrySize_ + offset;
      break;
    case 1: {
      const int32_t current = inner_->Tell();
      target = static_cast<int64_t>(current) + offset;
      if (current < 0 || target < entryStart_ || target > static_cast<int64_t>(entryStart_) + entrySize_)
        return 0;
      break;
    }
    default:
      target = offset;
      break;
  }
  if (target < 0 || target > std::numeric_limits<int32_t>::max()) return -1;
  return inner_->Seek(static_cast<int32_t>(target), 0);
}

int32_t CRenderedFontFile::Tell() {
  if (!inner_) return -1;
  const int32_t position = inner_->Tell();
  // Positions before the entry or past its end give -1.
  if (position < entryStart_ || position - entryStart_ > entrySize_) return -1;
  return position - entryStart_;
}

int32_t CRenderedFontFile::GetSize() {
  return entrySize_;
}

// Bounds and path are cleared even when no inner file exists; 0 only when the inner file was open.
int32_t CRenderedFontFile::Close() {
  entryStart_ = 0;
  entrySize_ = 0;
  SetPath("");
  if (!inner_) return -1;
  const bool wasOpen = inner_->IsOpen();
  inner_.reset();
  return wasOpen ? 0 : -1;
}

}  // namespace velmora
