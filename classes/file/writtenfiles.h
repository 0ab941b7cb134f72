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
// How it is kept: a journal (platform/file/shared_journal.h) of short lines, one per
// change, each appended in one write: "+ <path>" entered (identity unset), "= <device>
// <inode> <size> <time> <path>" its identity, "- <path>" forgotten; a path's bytes
// below "!", "%" and DEL are written as "%XX". Only an entry must reach the disk at
// once (one fsync per BeginWrite); an identity or a forgetting that a crash loses
// leaves the path unset or the file gone, which is the safe side. Every copy of the
// engine that runs the game appends to the one journal and reads what the others
// appended before it answers; the first to start while no other runs compacts it.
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
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/file/shared_journal.h"

namespace velmora {

using FileIdentity = platform::FileIdentity;

class CWrittenFiles {
 public:
  // Why the record is kept in memory only, for this run.
  enum class Trouble {
    kNone,
    kNoDataFolder,  // the user's data folder is unknown
    kInsideGame,    // it lies in the game folder or the save folder
    kNotPrivate,    // the record, or its folder, is not the user's alone
    kCannotWrite,   // the disk refused it
  };

  static CWrittenFiles& Instance();

  // Opens the record of the game folder `gameFolderNative` (a Linux path, resolved):
  // reads what it holds, forgets what is gone or was replaced, and rewrites it compacted
  // when no other copy of the engine keeps it. Start-up calls it before it reads any
  // file of the game; a test may call it again for another folder. Nothing happens
  // when that folder's record is open already. Without a call, the game folder
  // ("GameDataPath", else the current folder) is taken at the first use.
  void Open(const std::string& gameFolderNative);
  // Open for the game folder that the settings name ("GameDataPath", else the current
  // folder).
  void OpenForGame();
  // Forgets what is in memory (the file stays); the next use opens it again.
  void Close();

  // A writer is about to create or replace the file `nativePath` (a Linux path, its
  // folders resolved), and, when given, the temporary `temporaryNative` that it writes
  // first. Entered, identity unset, and on the disk before it returns. True when the
  // record could not be saved (Trouble tells why; the entry is then kept in memory): a
  // writer that a script names then refuses to write, the engine's own save files are
  // written all the same.
  bool BeginWrite(const std::string& nativePath, const std::string& temporaryNative = std::string());
  // The writer closed `nativePath` (its bytes on the disk): its identity is taken now.
  void EndWrite(const std::string& nativePath);
  // A writer renamed `from` to `to`, having entered `to` by BeginWrite first: `to` takes
  // the identity of the file it now holds, `from` is forgotten.
  void Renamed(const std::string& fromNative, const std::string& toNative);
  // A writer deleted `nativePath`.
  void Removed(const std::string& nativePath);
  // A write entered by BeginWrite did not happen: the record knows of `nativePath` what
  // it knew before (`wasRecorded`, what IsRecorded said before BeginWrite), or forgets
  // it when it is gone.
  void WriteUndone(const std::string& nativePath, bool wasRecorded);

  // Whether the file an opener really opened counts as written: by its real path and by
  // its identity (fstat of the open file).
  bool IsWrittenOpenFile(FILE* file);
  bool IsWrittenDescriptor(int descriptor);
  // Whether the file that `nativePath` reaches now (links followed) counts as written
  // (false when nothing is there and the path is not in the record).
  bool IsWrittenPath(const std::string& nativePath);
  // Whether `nativePath` itself (a link as a link) is in the record: entered and not
  // done (a file not made yet included), or the file a writer left there or under
  // another name of it. For the rule that names chosen by an expression touch only
  // what writers made.
  bool IsRecorded(const std::string& nativePath);

  // Where the record of `gameFolderNative` lives (empty without a user data folder).
  static std::string RecordPath(const std::string& gameFolderNative);
  // True when `nativePath` is a record, anything in the folder of the records, or a
  // folder that holds it: no writer touches them.
  static bool IsRecordFile(const std::string& nativePath);

  // Whether the record is kept on the disk; else why not.
  bool IsKept();
  Trouble GetTrouble();

 private:
  struct Entry {
    bool set = false;
    FileIdentity identity;
  };
  struct InodeHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& key) const {
      return std::hash<uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
  };

  void EnsureOpen();
  void OpenLocked(const std::string& gameFolderNative);
  void CatchUp();
  void Apply(const std::string& line);
  void Enter(const std::string& path);
  void SetIdentity(const std::string& path, const FileIdentity& identity);
  void Forget(const std::string& path);
  // Appends `lines` (several changes in one write) and applies them. True when they
  // could not be saved.
  bool Record(const std::string& lines, bool toDisk);
  bool IsWrittenIdentity(const std::string& realPath, const FileIdentity& identity);
  bool IsUnset(const std::string& path) const;

  std::mutex mutex_;
  bool opened_ = false;
  std::string gameFolder_;
  std::string recordPath_;
  Trouble trouble_ = Trouble::kNone;
  platform::SharedJournal journal_;
  int64_t readUpTo_ = 0;
  std::string unfinishedLine_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_multimap<std::pair<uint64_t, uint64_t>, std::string, InodeHash> byInode_;
  std::set<std::string> unset_;
};

// Engine-form names (relative to the current folder), resolved as the lookup resolves
// them (codefiles.h ReachFile), asked of the record.
bool IsWrittenFile(const std::string& name);
// True when the engine-form `name` reaches a record (CWrittenFiles::IsRecordFile).
bool IsRecordFileName(const std::string& name);

}  // namespace velmora
