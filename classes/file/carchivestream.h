// Archive files held open for the whole run, one per archive, shared by every entry
// read from them: opening an entry then costs no system call. Each reader keeps its
// own position and reads at it, so readers of one archive never disturb each other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace velmora {

class CArchiveStream {
 public:
  // `written`: whether a writer made the file (writtenfiles.h), as it was opened.
  CArchiveStream(FILE* file, bool written) : file_(file), written_(written) {}
  ~CArchiveStream();
  CArchiveStream(const CArchiveStream&) = delete;
  CArchiveStream& operator=(const CArchiveStream&) = delete;

  // Reads `count` bytes at `position` of the archive file; the bytes read.
  uint32_t ReadAt(int64_t position, void* buffer, uint32_t count);
  // Whether a writer made the archive file: as it was when the file was opened, which
  // serves data; and as the record says now, which code asks at every open.
  bool IsWritten() const { return written_; }
  bool IsWrittenNow() const;

 private:
  FILE* file_;
  bool written_;
};

// The archive file `path` (game form), opened on first use; null when it cannot be
// opened.
std::shared_ptr<CArchiveStream> OpenArchiveStream(const std::string& path);
// Closes the archive files kept open; readers that hold one keep it.
void ForgetArchiveStreams();

}  // namespace velmora
