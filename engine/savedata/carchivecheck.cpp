/*
 * Checks a tagged-field archive's layout without reading any values. Open reads a count and that
 * many 8-byte entries (a 4-byte id, then a 4-byte offset, copied in host byte order) into
 * offsets_. Each Check method then seeks to its field and walks the map entries found there. Every
 * method returns true on failure, so steps chain with ||, and each length is compared with size_ -
 * position_ before position_ moves. Open has to come first: before it, no field is found.
 */
#include "engine/savedata/carchivecheck.h"

#include <cstring>

namespace velmora {
namespace {

constexpr uint32_t kTableEntrySize = 8;

}  // namespace

bool CArchiveCheck::Open(const uint8_t* data, uint32_t size) {
  data_ = data;
  // A null pointer counts as empty, so later reads never touch it.
  size_ = data ? size : 0;
  position_ = 0;
  offsets_.clear();
  if (size_ == 0) return false;

  uint32_t count = 0;
  if (ReadCount(count)) return true;
  // Divides rather than multiplying: a count of 0x20000001 times 8 would wrap to 8 in 32 bits and
  // pass.
  if (count > (size_ - position_) / kTableEntrySize) return true;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    uint32_t offset = 0;
    std::memcpy(&id, data_ + position_, 4);
    std::memcpy(&offset, data_ + position_ + 4, 4);
    position_ += kTableEntrySize;
    // Offsets past the end are rejected here, so a later Seek lands within the archive.
    if (offset > size_) return true;
    // As the serializer does: the first entry of an id counts.
    offsets_.emplace(id, offset);
  }
  return false;
}

bool CArchiveCheck::CheckTextMap(int32_t id) {
  return CheckMap(id, &CArchiveCheck::SkipTextPair);
}

bool CArchiveCheck::CheckTextToIntegerSetMap(int32_t id) {
  return CheckMap(id, &CArchiveCheck::SkipTextAndIntegerSet);
}

bool CArchiveCheck::CheckMap(int32_t id, EntrySkipper skipEntry) {
  bool present = false;
  if (Seek(id, present)) return true;
  if (!present) return false;
  uint32_t count = 0;
  if (ReadCount(count)) return true;
  for (uint32_t i = 0; i < count; ++i) {
    if ((this->*skipEntry)()) return true;
  }
  return false;
}

bool CArchiveCheck::SkipTextPair() {
  return SkipText() || SkipText();
}

bool CArchiveCheck::SkipTextAndIntegerSet() {
  uint32_t integers = 0;
  if (SkipText() || ReadCount(integers)) return true;
  // The same divide-first guard: the multiplication below cannot wrap once integers is at most the
  // remaining bytes over 4.
  if (integers > (size_ - position_) / 4) return true;
  position_ += integers * 4;
  return false;
}

bool CArchiveCheck::Seek(int32_t id, bool& present) {
  const auto found = offsets_.find(id);
  present = found != offsets_.end();
  if (!present) return false;
  position_ = found->second;
  // An offset equal to size_ passes here; the count read that follows then fails.
  return position_ > size_;
}

bool CArchiveCheck::ReadCount(uint32_t& count) {
  // Cannot wrap, because position_ stays at or below size_.
  if (size_ - position_ < 4) return true;
  std::memcpy(&count, data_ + position_, 4);
  position_ += 4;
  return false;
}

bool CArchiveCheck::Skip(uint32_t bytes) {
  if (bytes > size_ - position_) return true;
  position_ += bytes;
  return false;
}

bool CArchiveCheck::SkipText() {
  uint32_t length = 0;
  return ReadCount(length) || Skip(length);
}

}  // namespace velmora
