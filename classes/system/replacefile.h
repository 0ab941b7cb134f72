// Writing a whole file so that it is never seen half-written: the bytes go to a
// temporary file beside it (the name with ".tmp" added), which reaches the disk and is
// then renamed over the old file. A crash or a full disk leaves the old file as it was.
//
// The temporary file is always a new one of our own: whatever already has its name (a
// temporary file a crash left, or a link that a game folder ships to send the bytes
// elsewhere) is removed first, and the file is created only where nothing has the
// name, so it never follows a link or writes into an existing file.
//
// What the file replaces passes the file layer's check (filewrites.h): never code, nor
// the player's data under a name that an expression chose. The file is entered in the
// record of what writers made (writtenfiles.h), with its temporary, before the
// temporary is made, and takes its identity there once it is in place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "classes/file/filewrites.h"

namespace velmora {

// What a writer writes: a save file (which begins as one, and which the engine writes
// even when the record of what writers made cannot be kept), or anything else.
enum class WrittenContent { kAny, kSave };

class CReplacingFile {
 public:
  CReplacingFile() = default;
  // A file that was not committed is abandoned: its temporary file is removed.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Creates the missing folders of `path` (engine form) and the temporary file, when the
  // file layer lets `namer` write `path` and, unless the engine names it or it is a
  // save, the record of what writers made takes it. True on failure (Refusal tells a
  // refusal).
  bool Open(const std::string& path, FileNamer namer = FileNamer::kEngine,
            WrittenContent content = WrittenContent::kAny);
  FileWriteRefusal Refusal() const { return refusal_; }
  // True on failure; the file then can no longer be committed.
  bool Write(const void* data, size_t size);
  // Hands the bytes to the disk and puts the file in place of the old one. True on
  // failure: the old file, if any, is then untouched and no temporary remains. Write
  // and Commit may run on another thread than Open, whatever folder is current there.
  bool Commit();

 private:
  void Abandon();
  // The write did not happen: the record knows of the file what it knew before.
  void Unrecord();

  std::string path_;
  std::string temporary_;
  std::string nativePath_;
  std::string nativeTemporary_;
  FILE* file_ = nullptr;
  bool failed_ = false;
  bool wasRecorded_ = false;
  FileWriteRefusal refusal_ = FileWriteRefusal::kNone;
};

// Writes `size` bytes as the file `path` (engine form) through a CReplacingFile. True
// on failure.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size,
                        FileNamer namer = FileNamer::kEngine, WrittenContent content = WrittenContent::kAny);

}  // namespace velmora
