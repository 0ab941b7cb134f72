// One character image of a pre-rendered font file (.rft), presented as a file of its
// own so that the image loaders decode it as they decode any image file.
//
// A file starts with the magic "rft0" to "rft3" and an index of 8-byte slots (offset
// and size of the entry data, little-endian), one slot for every code of the
// version's code ranges, so a code's slot is computed, never searched. An "rft3" file
// keeps INI metadata under code 0; its CHARSET key "UTF-8" selects the UTF-16 ranges.
// Every offset and size read from the file is checked against the file's size before
// it is used: a truncated or damaged file fails to open an entry, and an entry never
// reaches past the end of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/file/cfile.h"
#include "classes/file/cfilefactory.h"

namespace velmora {

class CRenderedFontFile : public CFile {
 public:
  // The versions, as GetVersion reports them ("rft2" files report 1 and IsColor32).
  enum { VERSION_0 = 0, VERSION_1 = 1, VERSION_3 = 3 };

  // `factory` (not owned) makes the file the font is read through.
  explicit CRenderedFontFile(CFileFactory* factory);
  ~CRenderedFontFile() override;

  // Without copyState an empty object with no factory; with it, one on the same entry
  // of its own copy of the file.
  CFile* Clone(bool copyState) override;
  // Refused (true): an entry needs a character code.
  bool Open(const char* name) override;
  // Reads, seeks and tells within the entry: positions count from its first byte, and
  // nothing beyond its last byte is read.
  uint32_t Read(void* buffer, uint32_t count) override;
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t Tell() override;
  int32_t GetSize() override;
  int32_t Close() override;

  // Opens `path` (else `path` + ".rft") and selects the entry of `code`; true on
  // failure: no such file, an unknown magic, a code outside the version's ranges, or an
  // index slot or entry that the file does not hold.
  virtual bool Open(const std::string& path, uint16_t code);
  virtual int32_t GetVersion() const { return version_; }
  virtual bool IsColor32() const { return color32_; }

  // The slot of `code` in a file of that version and charset; -1 when no range holds it.
  static int32_t FindSlot(int32_t version, bool utf8, uint16_t code);

 private:
  bool OpenEntry(const std::string& path, uint16_t code);
  bool ReadUtf8Flag(const std::string& path, int64_t fileSize, bool& utf8);
  // Reads the slot's offset and size, checked against the file; true on failure.
  bool ReadSlot(int32_t slot, int64_t fileSize, int32_t& start, int32_t& size);
  bool ReadExactly(void* buffer, uint32_t count);

  CFileFactory* factory_;
  std::shared_ptr<CFile> inner_;
  int32_t entryStart_ = 0;
  int32_t entrySize_ = 0;
  int32_t version_ = VERSION_0;
  bool color32_ = false;
};

}  // namespace velmora
