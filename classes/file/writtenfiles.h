// The record of what the engine's writers made: every file that a writer of the engine
// created, replaced, renamed or copied in the game folder or the save folder (the
// downloads of httpget and httppost, file copies and renames, screenshots, the save
// writer and the game-wide data). Nothing in it is ever opened as code, whatever name
// reaches it: every opener of code asks IsWrittenOpenFile of the file it really opened,
// and a lookup for code passes over a recorded loose file, archive or part to its next
// candidate.
//
// Names come from scripts, which build them from what saves from elsewhere, HTTP replies
// and the player's input bring; a test of names alone (codefiles.h) cannot know every
// name that the game's own code will open later. The record knows the files themselves.
//
// Where it lives: a file of its own in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), "velmora/written/<game>" where <game> is the SHA-256 of the game
// folder's real path in hexadecimal: outside the game and the save folder, so no writer
// and no name a script gives can reach it (filewrites.h refuses it whoever names it, for
// a save folder that lies in the user's data folder). It is kept across starts.
//
// What it holds: each file by its real path (the folders resolved by the system, the
// last part as the case-blind lookup finds it) and, once its writer closed it, its
// identity (device, inode, size, modification time). A writer enters the path, saved to
// disk, before its first byte is written (BeginWrite), and sets the identity once the
// file is closed and on the disk (EndWrite). So:
// - a path whose identity is unset counts as written, whatever the file holds now (a
//   download cut short by a crash stays out of code);
// - a path whose file is the same file the writer left (same device and inode) counts
//   as written, whatever its size or time now (a file changed in place after its
//   writer, by the game's Lua or by a crash that lost its last bytes);
// - a file that another file took the place of (another inode at the path: an update the
//   player installed writes a new file), or that is gone, is forgotten;
// - a file reached under another name (a link, a hard link, another case) is judged by
//   what it is: its real path and its device and inode.
// Renames by a writer move the entry; a writer's delete drops it.
//
// When the record cannot be kept (no user data folder, one that lies inside the game or
// the save folder, a disk that refuses it), BeginWrite fails and writers that a script
// names refuse to write; the engine's own save files are still written (they begin as
// saves, which the compiler never reads), kept in memory for this run only. Each such
// failure is logged once.
//
// Does not know: files that an earlier build wrote, nor anything when the record is gone
// (the game folder moved or copied to another machine, the user's data folder removed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNanoseconds = 0;
};

class CWrittenFiles {
 public:
  static CWrittenFiles& Instance();

  // Opens the record of the game folder `gameFolderNative` (a Linux path, resolved):
  // reads what it holds, forgets what is gone or was replaced, and rewrites it compacted.
  // Start-up calls it before it reads any file of the game; a test may call it again for
  // another folder. Without a call, the game folder is the current folder at the first
  // use.
  void Open(const std::string& gameFolderNative);
  // Forgets what is in memory (the file stays); the next use opens it again.
  void Close();

  // A writer is about to create or replace the file `nativePath` (a Linux path, its
  // folders resolved). Entered, identity unset, and on the disk before it returns.
  // True when the record could not be saved: a writer that a script names then refuses
  // to write.
  bool BeginWrite(const std::string& nativePath);
  // The writer closed `nativePath` (its bytes on the disk): its identity is taken now.
  void EndWrite(const std::string& nativePath);
  // A writer renamed `from` to `to`: the entry moves; what was at `to` is forgotten. A
  // rename of a file not in the record enters `to` as written.
  void Renamed(const std::string& fromNative, const std::string& toNative);
  // A writer deleted `nativePath`.
  void Removed(const std::string& nativePath);

  // Whether the file an opener really opened counts as written: by its real path and by
  // its identity (fstat of the open file).
  bool IsWrittenOpenFile(FILE* file);
  bool IsWrittenDescriptor(int descriptor);
  // Whether the file that `nativePath` reaches now counts as written (false when nothing
  // is there and the path is not in the record).
  bool IsWrittenPath(const std::string& nativePath);
  // Whether `nativePath` was ever entered and is still in the record (a file not made yet
  // included): for the rule that names chosen by an expression touch only what writers
  // made.
  bool IsRecorded(const std::string& nativePath);

  // Where the record of `gameFolderNative` lives (empty without a user data folder).
  static std::string RecordPath(const std::string& gameFolderNative);
  // True when `nativePath` is the record file itself or its folder: no writer touches it.
  bool IsRecordFile(const std::string& nativePath);
};

// Engine-form names (relative to the current folder), resolved as the lookup resolves
// them (codefiles.h ReachFile), asked of the record.
bool IsWrittenFile(const std::string& name);

}  // namespace velmora
