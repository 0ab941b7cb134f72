#include "platform/file/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOwnerOnlyFolder = 0700;

// Makes the folders of `path` that are missing, for the owner only. True on failure.
bool MakeFoldersOf(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST) return true;
  }
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return true;
    done += static_cast<size_t>(wrote);
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Found(PrivacyProblem* problem, PrivacyProblem::Kind kind, const std::string& fix) {
  if (problem) *problem = PrivacyProblem{kind, fix};
  return true;
}

// True, with the problem, when the file described by `st` is not its user's alone.
bool FileNotPrivate(const struct stat& st, const std::string& path, PrivacyProblem* problem) {
  using Kind = PrivacyProblem::Kind;
  // A link or anything else in the key's place is not the key: it goes, and the next
  // save makes a new one.
  if (!S_ISREG(st.st_mode)) return Found(problem, Kind::kFileNotRegular, "rm " + ShellQuoted(path));
  if (st.st_uid != geteuid())
    return Found(problem, Kind::kFileOtherOwner,
                 "chown " + std::to_string(geteuid()) + " " + ShellQuoted(path));
  if ((st.st_mode & 077) != 0)
    return Found(problem, Kind::kFileOpenToOthers, "chmod 600 " + ShellQuoted(path));
  return false;
}

// True, with the problem, when the folder of `path` is there but not its user's alone;
// `missing` tells that it is not there.
bool FolderNotPrivate(const std::string& path, bool& missing, PrivacyProblem* problem) {
  using Kind = PrivacyProblem::Kind;
  const std::string folder = FolderOf(path);
  struct stat st;
  missing = false;
  if (lstat(folder.c_str(), &st) != 0) {
    missing = errno == ENOENT;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return Found(problem, Kind::kFolderNotFolder, "rm " + ShellQuoted(folder));
  if (st.st_uid != geteuid())
    return Found(problem, Kind::kFolderOtherOwner,
                 "chown " + std::to_string(geteuid()) + " " + ShellQuoted(folder));
  if ((st.st_mode & 022) != 0)
    return Found(problem, Kind::kFolderWritableByOthers, "chmod 700 " + ShellQuoted(folder));
  return false;
}

}  // namespace

std::string ShellQuoted(const std::string& path) {
  // In single quotes, each quote written as '\''.
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

PrivateFileRead ReadPrivateFile(const std::string& path, size_t size, std::string& bytes,
                                PrivacyProblem* problem) {
  bool folderMissing = false;
  if (FolderNotPrivate(path, folderMissing, problem)) return PrivateFileRead::kNotPrivate;
  if (folderMissing) return PrivateFileRead::kMissing;
  // Not through a link: what the name holds is judged, not what it points at.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && FileNotPrivate(link, path, problem))
      return PrivateFileRead::kNotPrivate;
  }
  if (fd < 0) return errno == ENOENT ? PrivateFileRead::kMissing : PrivateFileRead::kFailed;
  struct stat st;
  PrivateFileRead result = PrivateFileRead::kFailed;
  const bool statted = fstat(fd, &st) == 0;
  if (statted && FileNotPrivate(st, path, problem)) {
    result = PrivateFileRead::kNotPrivate;
  } else if (statted && static_cast<size_t>(st.st_size) != size) {
    result = PrivateFileRead::kWrongSize;
  } else if (statted) {
    bytes.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
      const ssize_t got = read(fd, &bytes[done], size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done == size) result = PrivateFileRead::kRead;
  }
  close(fd);
  return result;
}

PrivateFileMade MakePrivateFile(const std::string& path, const std::string& bytes, PrivacyProblem* problem) {
  if (path.empty() || path[0] != '/' || path.back() == '/' || MakeFoldersOf(path))
    return PrivateFileMade::kFailed;
  // A key made where others may write could be replaced by theirs.
  bool folderMissing = false;
  if (FolderNotPrivate(path, folderMissing, problem)) return PrivateFileMade::kNotPrivate;
  std::vector<char> temporary(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) temporary.push_back(c);
  temporary.push_back('\0');
  // mkstemp makes the file for its owner only (0600).
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return PrivateFileMade::kFailed;
  const bool written = !WriteAll(fd, bytes) && fchmod(fd, kOwnerOnlyFile) == 0 && fsync(fd) == 0;
  close(fd);
  PrivateFileMade result = PrivateFileMade::kFailed;
  if (written) {
    // link() never replaces: of two makers, the second finds the first one's file.
    if (link(temporary.data(), path.c_str()) == 0) {
      result = PrivateFileMade::kMade;
    } else if (errno == EEXIST) {
      result = PrivateFileMade::kExists;
    }
  }
  unlink(temporary.data());
  return result;
}

}  // namespace velmora::platform
