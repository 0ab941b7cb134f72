/*
 * Implements CFile over a stdio stream that it owns and closes, together with the path it was
 * opened by. Open closes any earlier stream first and, like ReopenInto, returns true on failure.
 * Read returns 0, and Seek, Tell, GetSize and Close return -1, while the file is closed, so a null
 * stream is never passed to stdio.
 */
#include "classes/file/cfile.h"

#include <cstdint>

#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"

namespace velmora {

CFile::~CFile() {
  if (stream_) std::fclose(stream_);
}

CFile* CFile::Clone(bool copyState) {
  CFile* clone = new CFile();
  if (copyState) ReopenInto(*clone);
  return clone;
}

bool CFile::ReopenInto(CFile& clone) {
  if (!stream_) return false;
  long position = std::ftell(stream_);
  // The clone opens the path as a stream of its own and is then moved to this file's position; at
  // position 0 no seek is needed.
  if (clone.CFile::Open(path_.c_str())) return true;
  if (position > 0) std::fseek(clone.stream_, position, SEEK_SET);
  return false;
}

bool CFile::Open(const char* name) {
  if (stream_) Close();
  if (!name) return true;
  stream_ = platform::OpenFile(name, "rb");
  if (!stream_) return true;
  path_ = name;
  return false;
}

uint32_t CFile::Read(void* buffer, uint32_t count) {
  if (!stream_ || !buffer) return 0;
  return static_cast<uint32_t>(std::fread(buffer, 1, count, stream_));
}

int32_t CFile::Seek(int32_t offset, int32_t origin) {
  if (!stream_) return -1;
  return std::fseek(stream_, offset, origin);
}

int32_t CFile::Tell() {
  if (!stream_) return -1;
  return static_cast<int32_t>(std::ftell(stream_));
}

int32_t CFile::GetSize() {
  if (!stream_) return -1;
  // One question to the system: a seek to the end and back costs a read as well, and
  // every loose file the game opens asks.
  const int64_t size = platform::GetOpenFileSize(stream_);
  // A size above INT32_MAX cannot fit the return type, so it reads as -1, the same as a failed
  // query.
  return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

int32_t CFile::Close() {
  if (!stream_) return -1;
  int result = std::fclose(stream_);
  stream_ = nullptr;
  // Clearing the path keeps GetPath empty while the file is closed.
  path_.clear();
  return result;
}

bool CFile::IsWritten() const {
  return stream_ && CWrittenFiles::Instance().IsWrittenOpenFile(stream_);
}

const std::string& CFile::GetPath() {
  return path_;
}

}  // namespace velmora
