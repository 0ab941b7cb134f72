// A journal that several copies of the engine keep at once: a file of records that
// only grows while they run, in the user's own data folder. Stands in for a file that
// a Windows profile keeps for its user, with a lock that tells who has it open.
//
// Offers: appending a record in one write (records of two processes never mix, and a
// record that must survive a crash reaches the disk before the call returns); reading
// what any process appended since a place; and, at the opening, compacting the whole
// file when no other process has it open (the lock file "<path>.lock" tells: every
// process that keeps the journal holds it shared, a compaction holds it alone). A
// compaction writes the new content beside the old one and renames it in place, so a
// crash keeps one of the two whole.
// Both files are made for their owner only (0600, in folders of 0700), and are used
// only while they stay so: a file or folder of another user, one that others may
// write, or a link in their place, is refused.
// Also offers the identity of files (device, inode, size, time) for those who record
// them. Paths are Linux paths (UTF-8).
// Does not: know what the records mean, or keep records across a removed file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace velmora::platform {

// What tells one file object from another: its device and inode, with its size and the
// time of its last change (in nanoseconds since 1970-01-01 UTC).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNanoseconds = 0;
};
// The identity of the file that `nativePath` reaches, links followed (or, without
// `followLinks`, of the link itself). False when nothing is there (or the link leads
// nowhere).
bool GetPathIdentity(const std::string& nativePath, FileIdentity& identity, bool followLinks = true);
// True when the two are one file object (device and inode), whatever its size or time.
inline bool SameFileObject(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}
// The identity of an open file. False when it cannot be told.
bool GetDescriptorIdentity(int descriptor, FileIdentity& identity);
// The descriptor of a stream; -1 for none.
int DescriptorOf(FILE* file);
// True when anything at all has the name `nativePath` (a link that leads nowhere
// included).
bool PathExists(const std::string& nativePath);

class SharedJournal {
 public:
  enum class Opened {
    kOpened,
    kFailed,      // it, its lock or its folders cannot be made or opened
    kNotPrivate,  // it, its lock or its folder is not its user's alone
  };

  SharedJournal() = default;
  ~SharedJournal();
  SharedJournal(const SharedJournal&) = delete;
  SharedJournal& operator=(const SharedJournal&) = delete;

  // Opens the journal at `path` (an absolute path), making it and its folders when they
  // are missing, and keeps it until Close. When no other process keeps it, `compact`
  // is first given its whole content and what it returns replaces it (unless it
  // returns the content unchanged).
  Opened Open(const std::string& path, const std::function<std::string(const std::string&)>& compact);
  void Close();
  bool IsOpen() const { return journal_ >= 0; }

  // The bytes from `offset` to the end, as any process appended them. True on failure.
  bool ReadFrom(int64_t offset, std::string& bytes) const;
  // The journal's size now; -1 when it cannot be told.
  int64_t Size() const;
  // Appends `record` in one write; with `toDisk`, on the disk before it returns. True
  // on failure (nothing or a part of it may then be there).
  bool Append(const std::string& record, bool toDisk);

 private:
  bool Compact(const std::string& path, const std::function<std::string(const std::string&)>& compact);

  int journal_ = -1;
  int lock_ = -1;
};

}  // namespace velmora::platform
