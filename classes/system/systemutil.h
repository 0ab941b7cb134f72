// System utilities: files and folders, special folders, opening a document or an
// address with its program, local time and sleeping. Each goes through its platform
// seam; paths are in the engine's form ("\" separators, the game's character set).
// The font list and the calls into plug-in libraries are in fontnames.h and
// callnative.h, included here so that one header brings every utility.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "classes/file/filewrites.h"
#include "classes/system/callnative.h"
#include "classes/system/fontnames.h"

namespace velmora {

// Makes `path` the current folder. True on failure (callers may ignore it).
bool ChangeDirectory(const std::string& path);

// Creates the missing folders on `path` ("/" counts as "\") and an empty file opened
// for writing bytes, replacing any file or link of that name by a new file, when the
// file layer lets `namer` write it (filewrites.h) and, unless the engine names it, the
// record of what writers made takes it (writtenfiles.h). The stream goes to `out` when
// given (the caller closes it with CloseCreatedFile), else it is closed. True when the
// file is refused or cannot be opened (a folder that could not be made shows up as
// that).
bool CreateFileWithDirectories(const std::string& path, FILE** out = nullptr,
                               FileNamer namer = FileNamer::kEngine);
// Closes a file that CreateFileWithDirectories made, and gives the record of what
// writers made the identity of what it holds now. True on failure.
bool CloseCreatedFile(FILE* file);

// Deletes the file `path`, and renames the file `from` to `to` (replacing `to`), when
// the file layer lets `namer` touch every name given (filewrites.h), telling the record
// of what writers made (writtenfiles.h). True on failure; `refusal`, when given, tells a
// refusal.
bool RemoveGameFile(const std::string& path, FileNamer namer, FileWriteRefusal* refusal = nullptr);
bool RenameGameFile(const std::string& from, const std::string& to, FileNamer namer,
                    FileWriteRefusal* refusal = nullptr);

// Creates the missing folders that lead to the file `path` and returns the path with
// every "/" that is a character of its own as "\". Only such a separator counts: in
// Shift_JIS a "\" may also be the trailing byte of a double-byte character, and no
// byte after a lone lead byte is taken for one.
std::string CreateDirectoriesOf(const std::string& path);

// The file's last-write time in seconds since 1970-01-01 UTC, and its local time in
// `out` when given; 0 when the file cannot be opened for reading (or is a folder),
// leaving `out` untouched.
int64_t GetFileModifiedTime(const std::string& path, std::tm* out = nullptr);

// The special folder of a CSIDL value (see platform/folders); empty when it cannot be
// resolved.
std::string GetSpecialFolderPath(int csidl);

// Windows 95, 98 and Me only: never here.
bool IsWindows9x();

// Opens a URL or a file (relative to the current folder) with its associated program,
// without waiting. Failures are silent.
void ShellOpen(const std::string& target);

// The current local time: full year, month 1..12, day 1..31, hour 0..23, minute,
// second.
void GetLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second);

void SleepMilliseconds(uint32_t milliseconds);
// Sleeps until CTimer::GetTimeNanoseconds reaches `time`.
void SleepUntilNanoseconds(uint64_t time);

}  // namespace velmora
