#include "platform/file/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

}  // namespace

PrivateFileRead ReadPrivateFile(const std::string& path, size_t size, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? PrivateFileRead::kMissing : PrivateFileRead::kFailed;
  struct stat st;
  PrivateFileRead result = PrivateFileRead::kFailed;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == size) {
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

PrivateFileMade MakePrivateFile(const std::string& path, const std::string& bytes) {
  if (path.empty() || path[0] != '/' || path.back() == '/' || MakeFoldersOf(path))
    return PrivateFileMade::kFailed;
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
