/*
 * Open judges both the target and its ".tmp" name, enters the write in the record and creates the
 * temporary; Write appends to it; Commit flushes, closes and renames it over the target. Abandon,
 * run by the destructor and by a second Open, drops an uncommitted temporary. Every ending without
 * the file in place calls Unrecord, so the record returns to what it knew. WriteFileReplacing runs
 * Open, Write and Commit and stops at the first failure.
 */
#include "classes/system/replacefile.h"

#include "classes/file/writtenfiles.h"
#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"

namespace velmora {

CReplacingFile::~CReplacingFile() {
  Abandon();
}

bool CReplacingFile::Open(const std::string& path, FileNamer namer, WrittenContent content) {
  Abandon();
  refusal_ = FileWriteRefusal::kNone;
  // An empty path fails with Refusal still kNone, and no file is open.
  if (path.empty()) return true;
  refusal_ = JudgeFileWrite(path, namer);
  // The temporary file that is removed and made on the way is judged as the engine's.
  if (refusal_ == FileWriteRefusal::kNone) refusal_ = JudgeFileWrite(path + ".tmp", FileNamer::kEngine);
  if (refusal_ != FileWriteRefusal::kNone) return true;
  path_ = path;
  temporary_ = path + ".tmp";
  CreateDirectoriesOf(temporary_);
  // Resolved now, in the folder that is current now: Commit may run on another thread
  // while this one has moved to another folder.
  nativePath_ = platform::ToAbsoluteNativePath(path_);
  nativeTemporary_ = platform::ToAbsoluteNativePath(temporary_);
  CWrittenFiles& record = CWrittenFiles::Instance();
  wasRecorded_ = record.IsRecorded(nativePath_);
  // When BeginWrite fails, only engine-named files and saves go on; any other write is refused as
  // kUnrecorded and its entry undone.
  if (record.BeginWrite(nativePath_, nativeTemporary_) && namer != FileNamer::kEngine &&
      content != WrittenContent::kSave) {
    refusal_ = FileWriteRefusal::kUnrecorded;
    Unrecord();
    return true;
  }
  platform::RemoveFile(temporary_);
  file_ = platform::CreateNewFile(temporary_);
  failed_ = file_ == nullptr;
  if (failed_) Unrecord();
  return failed_;
}

bool CReplacingFile::Write(const void* data, size_t size) {
  if (!file_ || failed_) return true;
  // A zero-size write never fails; once failed_ is set, later writes are skipped and Commit
  // removes the temporary.
  failed_ = size != 0 && std::fwrite(data, 1, size, file_) != size;
  return failed_;
}

bool CReplacingFile::Commit() {
  if (!file_) return true;
  bool failed = platform::FlushFileToDisk(file_) || failed_;
  failed = std::fclose(file_) != 0 || failed;
  file_ = nullptr;
  if (failed || platform::RenameNativeFile(nativeTemporary_, nativePath_)) {
    platform::RemoveNativeFile(nativeTemporary_);
    Unrecord();
    return true;
  }
  CWrittenFiles::Instance().Renamed(nativeTemporary_, nativePath_);
  return false;
}

void CReplacingFile::Abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  platform::RemoveNativeFile(nativeTemporary_);
  Unrecord();
}

void CReplacingFile::Unrecord() {
  CWrittenFiles& record = CWrittenFiles::Instance();
  record.Removed(nativeTemporary_);
  record.WriteUndone(nativePath_, wasRecorded_);
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, FileNamer namer,
                        WrittenContent content) {
  CReplacingFile file;
  return file.Open(path, namer, content) || file.Write(data, size) || file.Commit();
}

}  // namespace velmora
