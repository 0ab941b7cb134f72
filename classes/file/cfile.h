// A read-only file over a C stdio stream opened as bytes; the base of every file kind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

class CFile {
 public:
  CFile() = default;
  virtual ~CFile();

  // A new, closed file of the same kind, owned by the caller. With copyState the
  // clone opens the same path again at the same position: two objects never own one
  // stream.
  virtual CFile* Clone(bool copyState);
  // True on failure; the object is then closed with an empty path.
  virtual bool Open(const char* name);
  virtual uint32_t Read(void* buffer, uint32_t count);
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual int32_t Seek(int32_t offset, int32_t origin);
  virtual int32_t Tell();
  virtual int32_t GetSize();
  virtual int32_t Close();
  virtual const std::string& GetPath();

  virtual bool IsOpen() const { return stream_ != nullptr; }
  // Whether the file this object has open is one an engine writer made
  // (writtenfiles.h): asked of the file really opened, whatever name reached it.
  bool IsWritten() const;

 protected:
  // Reopens this file's path into `clone` at the current position (the copyState
  // half of Clone, shared by the derived kinds). True on failure.
  bool ReopenInto(CFile& clone);
  // For kinds whose path names something other than the file they opened (an archive
  // entry read from its archive file).
  void SetPath(const std::string& path) { path_ = path; }
  // The stream of the open file; null while closed.
  FILE* GetStream() const { return stream_; }

 private:
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  FILE* stream_ = nullptr;
  std::string path_;
};

}  // namespace velmora
