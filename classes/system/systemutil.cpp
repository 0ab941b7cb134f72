/*
 * Wraps platform calls and keeps the record of what writers made in step with file changes. Each
 * writing function judges its names with JudgeFileWrite, resolves them to absolute native paths
 * and notes whether the target was recorded; any failure after BeginWrite calls WriteUndone with
 * that earlier state. A stream from CreateFileWithDirectories must be closed by CloseCreatedFile
 * to end its write.
 */
#include "classes/system/systemutil.h"

#include "classes/file/writtenfiles.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"
#include "platform/folders/special_folders.h"
#include "platform/localtime/local_time.h"
#include "platform/shell/shell_open.h"
#include "platform/sleep/sleep.h"

namespace velmora {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// "scheme:..." with a scheme of at least two characters, so that a drive letter such
// as "C:" stays a path.
bool IsUrl(const std::string& target) {
  if (target.empty() || !IsAsciiLetter(target[0])) return false;
  size_t i = 1;
  while (i < target.size() && (IsAsciiLetter(target[i]) || IsAsciiDigit(target[i]) || target[i] == '+' ||
                               target[i] == '-' || target[i] == '.'))
    ++i;
  return i >= 2 && i < target.size() && target[i] == ':';
}

}  // namespace

bool ChangeDirectory(const std::string& path) {
  return platform::SetCurrentDirectory(path);
}

std::string CreateDirectoriesOf(const std::string& path) {
  const int charsetKind = platform::GetGameCharsetKind();
  std::string name = path;
  for (size_t at = 0; at < name.size();
       at += static_cast<size_t>(CharLength(name.c_str() + at, charsetKind))) {
    if (name[at] == '/') name[at] = '\\';
  }
  // Each separator after the first byte makes the folder up to it, outer first: "a\b\c.txt" makes
  // "a", then "a\b". MakeDirectory's result is not checked.
  for (size_t at = 0; at < name.size();
       at += static_cast<size_t>(CharLength(name.c_str() + at, charsetKind))) {
    if (name[at] == '\\' && at != 0) platform::MakeDirectory(name.substr(0, at));
  }
  return name;
}

bool CreateFileWithDirectories(const std::string& path, FILE** out, FileNamer namer) {
  if (JudgeFileWrite(path, namer) != FileWriteRefusal::kNone) return true;
  const std::string name = CreateDirectoriesOf(path);
  const std::string native = platform::ToAbsoluteNativePath(name);
  CWrittenFiles& record = CWrittenFiles::Instance();
  const bool wasRecorded = record.IsRecorded(native);
  // Unlike CReplacingFile, only engine-named files go on when the record cannot take the write.
  if (record.BeginWrite(native) && namer != FileNamer::kEngine) {
    record.WriteUndone(native, wasRecorded);
    return true;
  }
  FILE* file = platform::ReplaceWithNewFile(name);
  if (!file) {
    record.WriteUndone(native, wasRecorded);
    return true;
  }
  // The write stays open in the record until CloseCreatedFile; without `out` it is ended here at
  // once.
  if (out) {
    *out = file;
    return false;
  }
  return CloseCreatedFile(file);
}

bool CloseCreatedFile(FILE* file) {
  if (!file) return true;
  // The path is read before fclose, while the stream still names it, and the write ends even if
  // fclose fails.
  const std::string native = platform::GetOpenFilePath(file);
  const bool failed = std::fclose(file) != 0;
  CWrittenFiles::Instance().EndWrite(native);
  return failed;
}

bool RemoveGameFile(const std::string& path, FileNamer namer, FileWriteRefusal* refusal) {
  const FileWriteRefusal judged = JudgeFileWrite(path, namer);
  if (refusal) *refusal = judged;
  if (judged != FileWriteRefusal::kNone) return true;
  const std::string native = platform::ToAbsoluteNativePath(path);
  if (platform::RemoveFile(path)) return true;
  CWrittenFiles::Instance().Removed(native);
  return false;
}

bool RenameGameFile(const std::string& from, const std::string& to, FileNamer namer,
                    FileWriteRefusal* refusal) {
  FileWriteRefusal judged = JudgeFileWrite(from, namer);
  // The second name is judged only when the first passes, so `refusal` holds the first refusal
  // met.
  if (judged == FileWriteRefusal::kNone) judged = JudgeFileWrite(to, namer);
  if (refusal) *refusal = judged;
  if (judged != FileWriteRefusal::kNone) return true;
  const std::string fromNative = platform::ToAbsoluteNativePath(from);
  const std::string toNative = platform::ToAbsoluteNativePath(to);
  CWrittenFiles& record = CWrittenFiles::Instance();
  const bool wasRecorded = record.IsRecorded(toNative);
  // What takes the new name is entered before it has it.
  if (record.BeginWrite(toNative) && namer != FileNamer::kEngine) {
    record.WriteUndone(toNative, wasRecorded);
    if (refusal) *refusal = FileWriteRefusal::kUnrecorded;
    return true;
  }
  // A failed rename undoes only the target's entry; the source's record is left as it was.
  if (platform::RenameFile(from, to)) {
    record.WriteUndone(toNative, wasRecorded);
    return true;
  }
  record.Renamed(fromNative, toNative);
  return false;
}

int64_t GetFileModifiedTime(const std::string& path, std::tm* out) {
  platform::FileInfo info = platform::GetFileInfo(path);
  if (!info.exists || info.isDirectory) return 0;
  // Opening for reading is the check: an existing file that cannot be read also gives 0.
  FILE* file = platform::OpenFile(path, "rb");
  if (!file) return 0;
  std::fclose(file);
  // The real modification time: rebuilding it from the local fields with summer time
  // switched off would put it an hour late for half of the year.
  std::tm local;
  // The returned time stays info.modifiedTime even when the local-time conversion fails.
  if (out && !platform::ToLocalTime(info.modifiedTime, local)) *out = local;
  return info.modifiedTime;
}

std::string GetSpecialFolderPath(int csidl) {
  std::string folder = platform::GetSpecialFolder(csidl);
  return folder.empty() ? std::string() : platform::FromNativePath(folder);
}

bool IsWindows9x() {
  return false;
}

void ShellOpen(const std::string& target) {
  if (target.empty()) return;
  // A URL goes out as UTF-8 text, anything else as a native path.
  platform::OpenWithAssociatedProgram(IsUrl(target) ? platform::GameTextToUtf8(target)
                                                    : platform::ToNativePath(target));
}

void GetLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  std::tm local{};
  // tm counts years from 1900 and months from 0, hence the added 1900 and 1.
  platform::ToLocalTime(platform::CalendarNow(), local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
}

void SleepMilliseconds(uint32_t milliseconds) {
  platform::SleepFor(milliseconds);
}

void SleepUntilNanoseconds(uint64_t time) {
  platform::SleepUntil(time);
}

}  // namespace velmora
