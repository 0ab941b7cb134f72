// A strict look at a tagged-field archive (CSerializer's format) before it is read.
//
// The serializer reads whatever it can and leaves the rest as it was, so a save file
// cut short would load a part of its values without a word. The readers of save data
// first check here that the id table and every field they are about to read are
// whole: every count, length and offset is checked against the bytes really there.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace velmora {

class CArchiveCheck {
 public:
  // Takes the archive (not copied: the caller keeps it alive) and checks its id table.
  // True when the table runs past the end or points outside the archive. An empty
  // archive holds no fields and is whole.
  bool Open(const uint8_t* data, uint32_t size);

  // Whether the id table has field `id` (at an offset within the archive).
  bool HasField(int32_t id) const { return offsets_.count(id) != 0; }

  // Each is true when field `id` is present but not a whole value of its kind; an
  // absent field is fine (reading it leaves the value as it was).
  // A map from text to text: a count, then per entry two texts.
  bool CheckTextMap(int32_t id);
  // A map from text to a set of 32-bit integers: a count, then per entry a text, a
  // count and that many 4-byte integers.
  bool CheckTextToIntegerSetMap(int32_t id);

 private:
  // Passes over one map entry; true when it is cut short.
  using EntrySkipper = bool (CArchiveCheck::*)();

  // Moves to the field and checks a map there: a count, then that many entries.
  bool CheckMap(int32_t id, EntrySkipper skipEntry);
  bool SkipTextPair();
  bool SkipTextAndIntegerSet();
  // Moves to the field; `present` tells whether the archive has it. True when its
  // offset lies outside the archive.
  bool Seek(int32_t id, bool& present);
  bool ReadCount(uint32_t& count);
  bool Skip(uint32_t bytes);
  bool SkipText();

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  std::unordered_map<int32_t, uint32_t> offsets_;
};

}  // namespace velmora
