#include "platform/library/native_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace velmora::platform {
namespace {

std::atomic<LibraryFileCheck> installedCheck{nullptr};

// Descriptors kept open for the run because the dynamic loader may still know a library
// by their name, by the file (device, inode) they have open.
using FileId = std::pair<uint64_t, uint64_t>;
std::mutex keptLock;
std::map<int, FileId>& KeptDescriptors() {
  static std::map<int, FileId> kept;
  return kept;
}

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return std::string();
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string DescriptorName(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

// The path the system resolved when it opened `descriptor`.
std::string OpenedPath(int descriptor) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(DescriptorName(descriptor).c_str(), buffer, sizeof buffer);
  return length <= 0 || static_cast<size_t>(length) >= sizeof buffer
             ? std::string()
             : std::string(buffer, static_cast<size_t>(length));
}

std::string LoaderError() {
  const char* error = dlerror();
  return error ? error : "";
}

}  // namespace

void SetLibraryFileCheck(LibraryFileCheck check) {
  installedCheck.store(check);
}

NativeLibrary::~NativeLibrary() {
  Close();
}

bool NativeLibrary::Open(const std::string& path, const std::string& folder) {
  Close();
  refused_ = false;
  const std::string file = CanonicalPath(path);
  const std::string inside = CanonicalPath(folder);
  if (file.empty() || !IsInside(file, inside)) return true;
  return Load(file, inside);
}

bool NativeLibrary::OpenAnywhere(const std::string& path) {
  Close();
  refused_ = false;
  return path.empty() || Load(path, std::string());
}

bool NativeLibrary::Load(const std::string& file, const std::string& folder) {
  lastError_.clear();
  int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return true;
  struct stat st;
  // What was opened must still lie inside the folder: a link put in the way since the
  // name was resolved leads nowhere else.
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) ||
      (!folder.empty() && !IsInside(OpenedPath(descriptor), folder))) {
    close(descriptor);
    return true;
  }
  const LibraryFileCheck check = installedCheck.load();
  if (check && check(descriptor)) {
    close(descriptor);
    refused_ = true;
    return true;
  }
  const FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  {
    std::lock_guard<std::mutex> held(keptLock);
    // A file loaded before under a kept descriptor is loaded under that name again,
    // which names the same file: the loader then has one name for it, not one per load.
    for (const auto& [kept, keptId] : KeptDescriptors()) {
      if (keptId != id) continue;
      close(descriptor);
      descriptor = kept;
      break;
    }
    ownsDescriptor_ = !KeptDescriptors().count(descriptor);
  }
  descriptor_ = descriptor;
  fileDevice_ = id.first;
  fileInode_ = id.second;
  handle_ = dlopen(DescriptorName(descriptor_).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) return false;
  lastError_ = LoaderError();
  if (ownsDescriptor_) close(descriptor_);
  descriptor_ = -1;
  return true;
}

void* NativeLibrary::FindSymbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

void NativeLibrary::Close() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
    if (ownsDescriptor_) {
      // A library the loader keeps (one that cannot be unloaded, or that another load
      // holds) still answers to the descriptor's name: the descriptor stays open, so
      // that its number names that file for the rest of the run.
      const std::string name = DescriptorName(descriptor_);
      if (void* still = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(still);
        std::lock_guard<std::mutex> held(keptLock);
        KeptDescriptors()[descriptor_] = {fileDevice_, fileInode_};
        ownsDescriptor_ = false;
      }
    }
  }
  if (descriptor_ >= 0 && ownsDescriptor_) close(descriptor_);
  descriptor_ = -1;
  ownsDescriptor_ = false;
}

}  // namespace velmora::platform
