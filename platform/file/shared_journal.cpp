/*
 * Carries out the journal of shared_journal.h: Open makes the missing folders and checks that the
 * journal's folder is private. It then opens "<path>.lock" and tries to lock it exclusively; when
 * that works, no other process has the journal open and Compact may rewrite it. Open then holds
 * the lock shared until Close and opens the journal for appending. Compact writes "<path>.new",
 * syncs it and renames it over the journal. The helpers, like the class's methods, return true on
 * failure.
 */
#include "platform/file/shared_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {
namespace {

constexpr mode_t kJournalFileMode = 0600;
constexpr mode_t kJournalFolderMode = 0700;

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<int64_t>(st.st_size);
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  identity.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

std::string JournalFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "/a/b/j" gives "/a/b", while "/j" (slash at 0) and a name with no slash both give "/".
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes the missing folders of `path`, for the owner only. True on failure.
bool MakeJournalFolders(const std::string& path) {
  // Starting at 1 skips the root's slash, and only prefixes that end before a slash are made, so
  // the file name itself is never made. For "/a/b/j" it makes "/a" and "/a/b". An existing entry
  // (EEXIST) is accepted whatever it is and keeps its mode.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (mkdir(path.substr(0, slash).c_str(), kJournalFolderMode) != 0 && errno != EEXIST) return true;
  }
  return false;
}

// The user's own, and no one else may change it.
bool IsPrivate(const struct stat& st) {
  // 022 are the write bits of group and others, so read permission for them passes this check.
  return st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

bool FolderIsPrivate(const std::string& path) {
  struct stat st;
  // lstat is used so that a link standing in for the folder fails S_ISDIR.
  return lstat(JournalFolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsPrivate(st);
}

// Opens (making when missing) a regular file of the owner's that no one else may
// change; -1 when it cannot be, with `notPrivate` telling that it is someone else's.
int OpenPrivate(const std::string& path, int flags, bool& notPrivate) {
  // O_NOFOLLOW makes a link at the name fail with ELOOP, which is reported as not private.
  // O_NONBLOCK keeps a FIFO at the name from blocking the open. The mode applies only when the
  // file is created.
  const int fd = open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kJournalFileMode);
  if (fd < 0) {
    notPrivate = errno == ELOOP;
    return -1;
  }
  struct stat st;
  // fstat checks the object actually opened, so a name swapped after the open cannot mislead it.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsPrivate(st)) {
    notPrivate = true;
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteWholeJournal(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (wrote <= 0) return true;
    done += static_cast<size_t>(wrote);
  }
  return false;
}

bool ReadAll(int fd, int64_t offset, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return true;
    // Ends at end of file; an offset past the end gives empty bytes and success.
    if (got == 0) return false;
    bytes.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
}

bool SyncFolderOf(const std::string& path) {
  const int fd = open(JournalFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  // Syncing the folder puts a new or renamed entry's name on the disk.
  const bool failed = fsync(fd) != 0;
  close(fd);
  return failed;
}

int LockFile(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  // Retried on EINTR; with LOCK_NB a held lock comes back as -1 with errno EWOULDBLOCK for the
  // caller.
  return result;
}

}  // namespace

bool GetPathIdentity(const std::string& nativePath, FileIdentity& identity, bool followLinks) {
  struct stat st;
  if (nativePath.empty() ||
      (followLinks ? stat(nativePath.c_str(), &st) : lstat(nativePath.c_str(), &st)) != 0)
    return false;
  identity = IdentityOf(st);
  return true;
}

bool GetDescriptorIdentity(int descriptor, FileIdentity& identity) {
  struct stat st;
  if (descriptor < 0 || fstat(descriptor, &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

int DescriptorOf(FILE* file) {
  return file ? fileno(file) : -1;
}

bool PathExists(const std::string& nativePath) {
  struct stat st;
  return !nativePath.empty() && lstat(nativePath.c_str(), &st) == 0;
}

SharedJournal::~SharedJournal() {
  Close();
}

SharedJournal::Opened SharedJournal::Open(const std::string& path,
                                          const std::function<std::string(const std::string&)>& compact) {
  Close();
  // A relative or empty path is refused before anything is made.
  if (path.empty() || path[0] != '/' || MakeJournalFolders(path)) return Opened::kFailed;
  // Checked after making: folders just made with 0700 pass, and an existing one that others may
  // write is refused.
  if (!FolderIsPrivate(path)) return Opened::kNotPrivate;
  bool notPrivate = false;
  lock_ = OpenPrivate(path + ".lock", O_RDONLY, notPrivate);
  if (lock_ < 0) return notPrivate ? Opened::kNotPrivate : Opened::kFailed;
  // Alone, the journal is compacted; then every process, this one too, keeps it shared,
  // so that no compaction replaces the file that another appends to.
  if (LockFile(lock_, LOCK_EX | LOCK_NB) == 0) {
    // A failed compaction is ignored, and the journal opens with its old content.
    Compact(path, compact);
  } else if (errno != EWOULDBLOCK) {
    Close();
    return Opened::kFailed;
  }
  // Waits while another process holds the lock exclusively during its compaction, so the journal
  // is opened only after its rename.
  if (LockFile(lock_, LOCK_SH) != 0) {
    Close();
    return Opened::kFailed;
  }
  // O_APPEND sends every write to the current end, past other processes' records.
  journal_ = OpenPrivate(path, O_RDWR | O_APPEND, notPrivate);
  // A journal made now is found again after a crash: its name is on the disk too.
  if (journal_ < 0 || SyncFolderOf(path)) {
    Close();
    // notPrivate is still false from the lock's open here, so only the journal's own refusal gives
    // kNotPrivate.
    return notPrivate ? Opened::kNotPrivate : Opened::kFailed;
  }
  return Opened::kOpened;
}

bool SharedJournal::Compact(const std::string& path,
                            const std::function<std::string(const std::string&)>& compact) {
  bool notPrivate = false;
  // O_CREAT in OpenPrivate makes a missing journal empty here; `compact` then receives "".
  const int old = OpenPrivate(path, O_RDONLY, notPrivate);
  if (old < 0) return true;
  std::string content;
  const bool unread = ReadAll(old, 0, content);
  close(old);
  if (unread) return true;
  const std::string compacted = compact(content);
  if (compacted == content) return false;
  const std::string temporary = path + ".new";
  // A leftover from a crashed compaction is removed so that O_EXCL can succeed.
  unlink(temporary.c_str());
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kJournalFileMode);
  if (fd < 0) return true;
  const bool written = !WriteWholeJournal(fd, compacted) && fsync(fd) == 0;
  close(fd);
  // rename replaces the journal in one step; on any failure the old journal stays and the
  // temporary is removed.
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return true;
  }
  return SyncFolderOf(path);
}

void SharedJournal::Close() {
  if (journal_ >= 0) close(journal_);
  if (lock_ >= 0) close(lock_);  // the lock goes with it
  // Reset so that a second Close, or the destructor, closes nothing twice.
  journal_ = -1;
  lock_ = -1;
}

bool SharedJournal::ReadFrom(int64_t offset, std::string& bytes) const {
  // A closed journal or a negative offset is a failure.
  return journal_ < 0 || offset < 0 || ReadAll(journal_, offset, bytes);
}

int64_t SharedJournal::Size() const {
  struct stat st;
  // fstat of the open descriptor also counts bytes that other processes appended.
  if (journal_ < 0 || fstat(journal_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool SharedJournal::Append(const std::string& record, bool toDisk) {
  if (journal_ < 0) return true;
  // One write: O_APPEND puts it whole after every other process's.
  ssize_t wrote;
  do {
    wrote = write(journal_, record.data(), record.size());
  } while (wrote < 0 && errno == EINTR);
  // A short write is a failure, and its part stays in the file.
  if (wrote != static_cast<ssize_t>(record.size())) return true;
  // Without `toDisk`, success is returned without any sync.
  return toDisk && fdatasync(journal_) != 0;
}

}  // namespace velmora::platform
