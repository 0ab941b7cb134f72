#include "platform/file/native_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/charset/charset.h"

namespace velmora::platform {
namespace {

bool IsShiftJisLeadByte(unsigned char byte) {
  return static_cast<unsigned>((byte ^ 0x20) - 0xA1) < 0x3C;
}

// "\" to "/", leaving the trailing byte of a double-byte Shift_JIS character alone.
std::string ToSlashes(const std::string& name) {
  std::string result = name;
  bool shiftJis = GetGameCharsetKind() == 0;
  for (size_t i = 0; i < result.size(); ++i) {
    if (shiftJis && IsShiftJisLeadByte(static_cast<unsigned char>(result[i]))) {
      ++i;
      continue;
    }
    if (result[i] == '\\') result[i] = '/';
  }
  return result;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowered(const char* name) {
  std::string lowered(name);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

// The names of one folder by their ASCII-lower-cased form. Missed opens would scan
// the game folder again and again (every archive lookup tries a loose file first),
// so a folder is listed once: what others add or remove afterwards is seen on the
// next start, or after ForgetFolderListings. Whatever this process creates, renames
// or removes through this file forgets the listings at once.
struct FolderListing {
  std::unordered_map<std::string, std::string> byLoweredName;  // the first entry read wins
  std::unordered_set<std::string> names;
};

std::unordered_map<std::string, FolderListing>& Listings() {
  static std::unordered_map<std::string, FolderListing> listings;
  return listings;
}

bool ReadListing(const std::string& folder, FolderListing& listing) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return true;
  while (dirent* entry = readdir(dir)) {
    listing.byLoweredName.emplace(AsciiLowered(entry->d_name), entry->d_name);
    listing.names.insert(entry->d_name);
  }
  closedir(dir);
  return false;
}

// The listing of `folder` (a Linux path, "" for the current folder, "/" at the end
// of any other); null when it cannot be read.
const FolderListing* ListingOf(const std::string& folder) {
  constexpr size_t kMostFoldersKept = 256;
  auto& listings = Listings();
  auto cached = listings.find(folder);
  if (cached != listings.end()) return &cached->second;
  FolderListing listing;
  if (ReadListing(folder, listing)) return nullptr;
  if (listings.size() >= kMostFoldersKept) listings.clear();
  return &listings.emplace(folder, std::move(listing)).first->second;
}

// The entry of `folder` named `component`, as written when there is one, else the
// one whose name equals it ignoring ASCII case; empty when none does. A folder that
// may be passed through but not listed keeps the component as written.
std::string FindIgnoringCase(const std::string& folder, const std::string& component) {
  const FolderListing* listing = ListingOf(folder);
  if (!listing) return component;
  if (listing->names.count(component)) return component;
  auto found = listing->byLoweredName.find(AsciiLowered(component.c_str()));
  return found == listing->byLoweredName.end() ? std::string() : found->second;
}

std::string ResolveEachComponent(const std::string& path);

// Walks the path component by component, replacing each that its folder does not
// hold as written by the entry that matches it ignoring case.
std::string ResolveCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  return ResolveEachComponent(path);
}

std::string ResolveEachComponent(const std::string& path) {
  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool searching = true;  // once a component matches nothing, the rest is kept as written
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    std::string candidate = resolved + component;
    if (searching && !component.empty() && component != "." && component != "..") {
      std::string match = FindIgnoringCase(resolved, component);
      if (!match.empty()) {
        candidate = resolved + match;
      } else if (slash < path.size() && Exists(candidate)) {
        // A folder that others made after its parent was listed (a new temporary
        // folder beside others): kept as written, and the parent listed anew next
        // time, so that the names inside it are still matched.
        Listings().erase(resolved);
      } else {
        searching = false;
      }
    }
    resolved = candidate;
    if (slash < path.size()) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

// Folders that come from Linux may hold characters the game's character set lacks (a
// user called José: Shift_JIS has no "é"), and their game form then reads "Jos?". Each
// such folder is remembered by its game form, so that names built on it still reach
// the folder itself rather than a look-alike that does not exist.
std::map<std::string, std::string>& LossyFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

// The remembered folder that `name` lies in (the longest one), or null.
const std::pair<const std::string, std::string>* FindLossyFolder(const std::string& name) {
  const std::pair<const std::string, std::string>* found = nullptr;
  for (const auto& folder : LossyFolders()) {
    const std::string& game = folder.first;
    if (name.size() < game.size() || name.compare(0, game.size(), game) != 0) continue;
    if (name.size() > game.size() && name[game.size()] != '\\' && name[game.size()] != '/') continue;
    if (!found || game.size() > found->first.size()) found = &folder;
  }
  return found;
}

}  // namespace

namespace {

// A game-form name as a Linux path, with no case resolved.
std::string AsWritten(const std::string& name) {
  if (const auto* folder = FindLossyFolder(name))
    return folder->second + GameTextToUtf8(ToSlashes(name.substr(folder->first.size())));
  return GameTextToUtf8(ToSlashes(name));
}

}  // namespace

std::string ToNativePath(const std::string& name) {
  return ResolveCase(AsWritten(name));
}

void ForgetFolderListings() {
  Listings().clear();
}

std::string FromNativePath(const std::string& nativePath) {
  // Component by component, so that every folder of an absolute path whose name does
  // not come back unchanged is remembered with its own game form.
  std::string result;
  for (size_t start = 0; start <= nativePath.size();) {
    size_t end = nativePath.find('/', start);
    if (end == std::string::npos) end = nativePath.size();
    const std::string component = nativePath.substr(start, end - start);
    const std::string converted = Utf8ToGameText(component);
    result += converted;
    if (nativePath[0] == '/' && GameTextToUtf8(converted) != component)
      LossyFolders()[result] = nativePath.substr(0, end);
    if (end == nativePath.size()) break;
    result += '\\';
    start = end + 1;
  }
  return result;
}

std::string NativePathForLog(const std::string& nativePath) {
  return Utf8ToGameText(nativePath);
}

std::string ToAbsoluteNativePath(const std::string& name) {
  std::string native = ToNativePath(name);
  if (native.empty() || native[0] == '/') return native;
  char current[PATH_MAX];
  if (!getcwd(current, sizeof current)) return std::string();
  return std::string(current) + "/" + native;
}

FILE* OpenFile(const std::string& name, const char* mode) {
  if (name.empty() || !mode) return nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = update ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
      break;
    case 'a':
      flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return nullptr;
  }
  // Only regular files open. A FIFO or a device in a game or save folder would block
  // the open (or the reads) for ever, so the open does not wait, and nothing is
  // truncated before the check. Linux also opens a folder for reading; Windows
  // refuses, and callers that probe names (archives named after folders) rely on that.
  const int openFlags = flags | O_NONBLOCK | O_CLOEXEC;
  int fd;
  if (flags == O_RDONLY) {
    // The name as written first: it is what games nearly always ask for, and a miss
    // (a name that lies in an archive) then costs one failed open.
    const std::string written = AsWritten(name);
    fd = open(written.c_str(), openFlags);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
      const std::string resolved = ResolveEachComponent(written);
      if (resolved != written) fd = open(resolved.c_str(), openFlags);
    }
  } else {
    fd = open(ToNativePath(name).c_str(), openFlags, 0666);
    ForgetFolderListings();
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0 ||
      (mode[0] == 'w' && ftruncate(fd, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

bool ReadFileHead(const std::string& name, size_t size, std::string* head) {
  FILE* file = OpenFile(name, "rb");
  if (!file) return false;
  head->assign(size, '\0');
  head->resize(std::fread(&(*head)[0], 1, size, file));
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

bool BeginsAsASave(const std::string& head) {
  return head.size() >= sizeof kSaveFileSignature &&
         std::memcmp(head.data(), kSaveFileSignature, sizeof kSaveFileSignature) == 0;
}

FILE* CreateNewFile(const std::string& name) {
  if (name.empty()) return nullptr;
  const int fd = open(ToNativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  ForgetFolderListings();
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb");
  if (!file) close(fd);
  return file;
}

FILE* ReplaceWithNewFile(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string native = ToNativePath(name);
  struct stat st;
  if (lstat(native.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return nullptr;
    if (unlink(native.c_str()) != 0) return nullptr;
  }
  return CreateNewFile(name);
}

std::string ResolveNativePath(const std::string& name) {
  return ResolveLinuxPath(ToNativePath(name));
}

std::string ResolveLinuxPath(const std::string& path) {
  std::string native = path;
  if (native.empty() || native[0] != '/') {
    char current[PATH_MAX];
    if (!getcwd(current, sizeof current)) return std::string();
    native = std::string(current) + "/" + native;
  }
  // The longest leading part that exists, resolved by the system.
  size_t existing = native.size();
  std::string resolved;
  for (;;) {
    const std::string head = existing == 0 ? std::string("/") : native.substr(0, existing);
    if (char* real = realpath(head.c_str(), nullptr)) {
      resolved = real;
      std::free(real);
      break;
    }
    // There but not resolvable (a link that leads nowhere yet, a loop of links): where
    // a write would go cannot be told.
    struct stat st;
    if (lstat(head.c_str(), &st) == 0) return std::string();
    if (existing == 0) return std::string();
    existing = native.rfind('/', existing - 1);
    if (existing == std::string::npos) return std::string();
  }
  // The rest does not exist yet: its names are taken as they are.
  std::vector<std::string> components;
  for (size_t start = 1; start <= resolved.size();) {
    size_t end = resolved.find('/', start);
    if (end == std::string::npos) end = resolved.size();
    if (end > start) components.push_back(resolved.substr(start, end - start));
    start = end + 1;
  }
  for (size_t start = existing; start < native.size();) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string component = native.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& component : components) result += "/" + component;
  return result.empty() ? std::string("/") : result;
}

FileInfo GetFileInfo(const std::string& name) {
  FileInfo info;
  struct stat st;
  if (name.empty() || stat(ToNativePath(name).c_str(), &st) != 0) return info;
  info.exists = true;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = st.st_size;
  info.modifiedTime = st.st_mtime;
  return info;
}

bool MakeDirectory(const std::string& name) {
  const bool failed = name.empty() || mkdir(ToNativePath(name).c_str(), 0777) != 0;
  ForgetFolderListings();
  return failed;
}

bool RemoveFile(const std::string& name) {
  const bool failed = name.empty() || unlink(ToNativePath(name).c_str()) != 0;
  ForgetFolderListings();
  return failed;
}

bool RenameFile(const std::string& from, const std::string& to) {
  const bool failed =
      from.empty() || to.empty() || std::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) != 0;
  ForgetFolderListings();
  return failed;
}

int64_t ReadFileAt(FILE* file, int64_t position, void* buffer, size_t count) {
  return file ? ReadDescriptorAt(fileno(file), position, buffer, count) : 0;
}

int64_t ReadDescriptorAt(int descriptor, int64_t position, void* buffer, size_t count) {
  if (descriptor < 0 || position < 0) return 0;
  size_t done = 0;
  while (done < count) {
    const ssize_t read = pread(descriptor, static_cast<char*>(buffer) + done, count - done,
                               static_cast<off_t>(position + done));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    done += static_cast<size_t>(read);
  }
  return static_cast<int64_t>(done);
}

bool RemoveNativeFile(const std::string& nativePath) {
  return nativePath.empty() || unlink(nativePath.c_str()) != 0;
}

bool RenameNativeFile(const std::string& from, const std::string& to) {
  return from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0;
}

bool FlushFileToDisk(FILE* file) {
  return !file || std::fflush(file) != 0 || fsync(fileno(file)) != 0;
}

bool SetCurrentDirectory(const std::string& name) {
  const bool failed = name.empty() || chdir(ToNativePath(name).c_str()) != 0;
  // Listings of relative folders belong to the folder that was current.
  ForgetFolderListings();
  return failed;
}

std::string GetCurrentDirectory() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return std::string();
  return FromNativePath(buffer);
}

std::string GetProgramPath() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  return FromNativePath(std::string(buffer, static_cast<size_t>(length)));
}

std::string GetOpenFilePath(FILE* file) {
  return file ? GetOpenDescriptorPath(fileno(file)) : std::string();
}

std::string GetOpenDescriptorPath(int descriptor) {
  if (descriptor < 0) return std::string();
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target || target[0] != '/') return std::string();
  return std::string(target, static_cast<size_t>(length));
}

int64_t GetOpenFileSize(FILE* file) {
  struct stat st;
  if (!file || fstat(fileno(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> ListDirectory(const std::string& name) {
  std::vector<std::string> names;
  DIR* dir = opendir(name.empty() ? "." : ToNativePath(name).c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.push_back(FromNativePath(entry->d_name));
  }
  closedir(dir);
  return names;
}

}  // namespace velmora::platform
