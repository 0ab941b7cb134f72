/*
 * Keeps one shared CArchiveStream per path in a function-static map, so every OpenArchiveStream
 * for a path after the first returns the same open file. A stream closes its FILE only when its
 * last owner lets go, which is why ForgetArchiveStreams leaves held streams usable.
 */
#include "classes/file/carchivestream.h"

#include <unordered_map>

#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

std::unordered_map<std::string, std::shared_ptr<CArchiveStream>>& Streams() {
  static std::unordered_map<std::string, std::shared_ptr<CArchiveStream>> streams;
  return streams;
}

}  // namespace

CArchiveStream::~CArchiveStream() {
  std::fclose(file_);
}

uint32_t CArchiveStream::ReadAt(int64_t position, void* buffer, uint32_t count) {
  return static_cast<uint32_t>(platform::ReadFileAt(file_, position, buffer, count));
}

bool CArchiveStream::IsWrittenNow() const {
  return CWrittenFiles::Instance().IsWrittenOpenFile(file_);
}

std::shared_ptr<CArchiveStream> OpenArchiveStream(const std::string& path) {
  auto& streams = Streams();
  auto found = streams.find(path);
  if (found != streams.end()) return found->second;
  FILE* file = platform::OpenFile(path, "rb");
  // A failed open is not stored, so the next call for the path tries again.
  if (!file) return nullptr;
  const bool written = CWrittenFiles::Instance().IsWrittenOpenFile(file);
  // The written flag is taken once here, from the file just opened; IsWrittenNow asks the record
  // again at each call.
  return streams.emplace(path, std::make_shared<CArchiveStream>(file, written)).first->second;
}

void ForgetArchiveStreams() {
  Streams().clear();
}

}  // namespace velmora
