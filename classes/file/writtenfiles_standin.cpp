// Stands in for the record of written files until its implementation is merged: the
// paths entered, in memory, judged by the path of what an open reached.
#include <mutex>
#include <unordered_set>

#include "classes/file/codefiles.h"
#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

std::mutex standInLock;
std::unordered_set<std::string>& StandInPaths() {
  static std::unordered_set<std::string> paths;
  return paths;
}

std::string StandInResolved(const std::string& nativePath) {
  const std::string resolved = platform::ResolveLinuxPath(nativePath);
  return resolved.empty() ? nativePath : resolved;
}

bool StandInHolds(const std::string& resolved) {
  if (resolved.empty()) return false;
  std::lock_guard<std::mutex> held(standInLock);
  return StandInPaths().count(resolved) != 0;
}

}  // namespace

CWrittenFiles& CWrittenFiles::Instance() {
  static CWrittenFiles instance;
  return instance;
}

void CWrittenFiles::Open(const std::string&) {}

void CWrittenFiles::Close() {
  std::lock_guard<std::mutex> held(standInLock);
  StandInPaths().clear();
}

bool CWrittenFiles::BeginWrite(const std::string& nativePath) {
  std::lock_guard<std::mutex> held(standInLock);
  StandInPaths().insert(StandInResolved(nativePath));
  return false;
}

void CWrittenFiles::EndWrite(const std::string&) {}

void CWrittenFiles::Renamed(const std::string& fromNative, const std::string& toNative) {
  std::lock_guard<std::mutex> held(standInLock);
  StandInPaths().erase(StandInResolved(fromNative));
  StandInPaths().insert(StandInResolved(toNative));
}

void CWrittenFiles::Removed(const std::string& nativePath) {
  std::lock_guard<std::mutex> held(standInLock);
  StandInPaths().erase(StandInResolved(nativePath));
}

bool CWrittenFiles::IsWrittenOpenFile(FILE* file) {
  return StandInHolds(platform::GetOpenFilePath(file));
}

bool CWrittenFiles::IsWrittenDescriptor(int descriptor) {
  return StandInHolds(platform::GetOpenDescriptorPath(descriptor));
}

bool CWrittenFiles::IsWrittenPath(const std::string& nativePath) {
  return StandInHolds(StandInResolved(nativePath));
}

bool CWrittenFiles::IsRecorded(const std::string& nativePath) {
  return IsWrittenPath(nativePath);
}

std::string CWrittenFiles::RecordPath(const std::string&) {
  return std::string();
}

bool CWrittenFiles::IsRecordFile(const std::string&) {
  return false;
}

bool IsWrittenFile(const std::string& name) {
  const ReachedFile reached = ReachFile(name);
  return StandInHolds(reached.target) || StandInHolds(reached.entry);
}

}  // namespace velmora
