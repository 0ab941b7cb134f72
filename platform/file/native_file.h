// Files and folders: stands in for the Windows file API.
//
// Game data names files the Windows way: "\" between folders and bytes in the game's
// character set. This is the one place where such a name becomes a Linux path: "\"
// becomes "/" (except a 0x5C that is the trailing byte of a double-byte Shift_JIS
// character), the bytes are converted to UTF-8, and a component that does not exist
// as written is matched case-insensitively in its folder, as Windows file systems do.
// The listings of folders that matching needs are read once per run: what this
// process writes through here is seen at once, what others change on the next start
// (or after ForgetFolderListings).
// Paths that come from Linux (the current folder, the program's path) are handed to
// the engine in the same Windows form, so every path inside the engine looks alike. A
// folder of such a path whose name the game's character set cannot hold is remembered
// by its (lossy) game form, so that names built on it still reach it.
//
// Results follow the engine's convention: a bool is true on failure.
// Does not: follow drive letters, or resolve short (8.3) names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::platform {

// A game-form name as a Linux path (UTF-8), with the case of existing components
// resolved. Components that match nothing are kept as written (for files to create).
std::string ToNativePath(const std::string& name);

// ToNativePath, made absolute with the current folder when relative: the path keeps
// naming the same file after the current folder changes (for work that another
// thread finishes while the game thread moves between the game and save folders).
std::string ToAbsoluteNativePath(const std::string& name);

// A Linux path (UTF-8) in the game's form: "/" as "\", bytes in the game's charset.
// The folders of an absolute path that do not survive the conversion are remembered,
// and ToNativePath takes names inside them back to them.
std::string FromNativePath(const std::string& nativePath);

// A Linux path (UTF-8) as log lines show it: in the game's character set, with "/" as
// Linux writes it. For paths that lie outside every game (the user's data folder),
// which no game name could reach and which the user types into a shell.
std::string NativePathForLog(const std::string& nativePath);

// fopen of a game-form name; null on failure, also for anything but a regular file (a
// folder, a FIFO, a device), which the call never waits for.
FILE* OpenFile(const std::string& name, const char* mode);
// Up to `size` of the first bytes of the file `name` (game form) into `head`, to tell
// what kind of file stands there; false when it cannot be opened or read.
bool ReadFileHead(const std::string& name, size_t size, std::string* head);
// The first bytes of every save file the engine writes ("BOW", then its kind and
// version). Saves come from players and servers, and their variables may hold the
// bytes of any file: a file that begins so is read as nothing but a save, never as a
// sound, a picture or a movie.
constexpr char kSaveFileSignature[3] = {'B', 'O', 'W'};
// True when `head`, a file's first bytes, begins with kSaveFileSignature.
bool BeginsAsASave(const std::string& head);

// Reads from `file` at `position` without moving its own position, so that several
// readers may share one open file. The bytes read (0 at the end or on failure).
int64_t ReadFileAt(FILE* file, int64_t position, void* buffer, size_t count);
// The same on an open descriptor.
int64_t ReadDescriptorAt(int descriptor, int64_t position, void* buffer, size_t count);

// Drops the folder listings kept for case matching: changes that others made since
// they were read become visible.
void ForgetFolderListings();

// Creates the file `name` (game form) and opens it for writing bytes, only where
// nothing has that name yet: an existing file, folder or link (wherever it points)
// makes it fail, so the bytes can only land in a new file of our own. Null on failure.
FILE* CreateNewFile(const std::string& name);

// Creates the file `name` (game form) anew and opens it for writing bytes: a regular
// file or a link that has the name is removed first, so that the bytes never reach the
// file of another name (the other names of a hard link, the file a link leads to).
// Anything else there (a folder, a FIFO) makes it fail. Null on failure.
FILE* ReplaceWithNewFile(const std::string& name);

// `name` (game form) as an absolute Linux path in which the system has resolved every
// link, "." and ".." of the part that exists; what does not exist yet follows as
// written, with "." and ".." taken by their names. Empty when the part that exists
// cannot be resolved (a link that leads nowhere, a loop of links).
std::string ResolveNativePath(const std::string& name);
// The same for a Linux path (UTF-8), taken in the current folder when relative.
std::string ResolveLinuxPath(const std::string& path);

struct FileInfo {
  bool exists = false;
  bool isDirectory = false;
  int64_t size = 0;
  int64_t modifiedTime = 0;  // seconds since 1970-01-01 UTC
};
FileInfo GetFileInfo(const std::string& name);

bool MakeDirectory(const std::string& name);                      // true on failure (an existing folder too)
bool RemoveFile(const std::string& name);                         // true on failure
bool RenameFile(const std::string& from, const std::string& to);  // replaces `to`
bool SetCurrentDirectory(const std::string& name);                // true on failure
std::string GetCurrentDirectory();                                // game form
std::string GetProgramPath();                                     // game form

// RemoveFile and RenameFile of Linux paths as ToAbsoluteNativePath gives them: they
// touch no state that another thread changes. True on failure.
bool RemoveNativeFile(const std::string& nativePath);
bool RenameNativeFile(const std::string& from, const std::string& to);

// Hands what was written to `file` to the disk (fflush, then fsync), so that a rename
// that follows never shows a file whose bytes are still in flight. True on failure.
bool FlushFileToDisk(FILE* file);

// The Linux path (UTF-8) of the file that `file` has open, as the system resolved it on
// opening: absolute, without links, "." or "..". It names what was really opened,
// whatever happened to the name since. Empty when it cannot be told.
std::string GetOpenFilePath(FILE* file);
// The same for an open descriptor; empty also for one that names no file (a pipe, a
// socket).
std::string GetOpenDescriptorPath(int descriptor);

// The size in bytes of the file that `file` has open, asked of the system without
// moving the stream; -1 when it cannot be told.
int64_t GetOpenFileSize(FILE* file);

// The names in a folder (game form, without "." and ".."); empty when unreadable.
std::vector<std::string> ListDirectory(const std::string& name);

}  // namespace velmora::platform
