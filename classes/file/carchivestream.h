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
  explicit CArchiveStream(FILE* file) : file_(file) {}
  ~CArchiveStream();
  CArchiveStream(const CArchiveStream&) = delete;
  CArchiveStream& operator=(const CArchiveStream&) = delete;

  // Reads `count` bytes at `position` of the archive file; the bytes read.
  uint32_t ReadAt(int64_t position, void* buffer, uint32_t count);

 private:
  FILE* file_;
};

// The archive file `path` (game form), opened on first use; null when it cannot be
// opened.
std::shared_ptr<CArchiveStream> OpenArchiveStream(const std::string& path);
// Closes the archive files kept open; readers that hold one keep it.
void ForgetArchiveStreams();

}  // namespace velmora
