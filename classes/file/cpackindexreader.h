// Reads the index of one archive file ("pf0" to "pf3") into an entry table.
//
// Every count, length and offset in the file is checked against the bytes that are
// really there before anything is allocated or read: an index that claims more bytes
// than the file holds is refused, and an entry whose bytes do not lie inside the file
// is left out, so that no loader is ever handed a size the archive cannot back.
#pragma once

#include <cstdint>
#include <string>

#include "classes/file/cfile.h"
#include "classes/file/cpackfile.h"

namespace velmora {

class CPackIndexReader {
 public:
  // `file` is a plain file open on the archive that was opened under `name`.
  CPackIndexReader(CFile& file, const std::string& name);

  // Adds the archive's entries to `table`. True when the archive is unusable (no
  // known magic, or an index that ends early); the entries read so far stay.
  bool Read(CPackFile::EntryTable& table);

 private:
  bool ReadAt(int64_t position, void* buffer, uint32_t count);
  bool ReadUInt32At(int64_t position, uint32_t& value);
  // The archive's start in the file (after an executable, when the file is one) and
  // its three-byte magic. True when even that cannot be read.
  bool FindStart(uint32_t& start, std::string& magic);
  bool ReadFlatIndex(uint32_t start, CPackFile::EntryTable& table);
  bool ReadSerializedIndex(char kind, uint32_t start, CPackFile::EntryTable& table);
  void AddEntry(CPackFile::EntryTable& table, const std::string& entryName, int64_t offset, int64_t size);

  CFile& file_;
  std::string name_;
  int64_t fileSize_ = 0;
};

}  // namespace velmora
